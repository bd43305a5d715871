#include "widgets/input/wx_input_field_sdf_text_adapter.h"
// Registers the type with the library.
