#include "widgets/input/proxy_behaviour.h"
// Registers the type with the library.
