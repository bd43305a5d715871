#include "network/codec/unpacker.h"

namespace Orvane::Network {

PackageContext& Unpacker::Handle(PackageContext& context)
{
    package = context.package != nullptr ? context.package : &noFrame_;
    if (onUnpack_) {
        onUnpack_();
    }
    return PackagePipe::Handle(context);
}

bool Unpacker::TryGetPtoId(int16_t& ptoId)
{
    ptoId = DEFAULT_PTO_ID;
    if (package->length() < 2) {
        return false;
    }
    ptoId = package->ReadInt16(ByteToolkit::Endianness::Little);
    return true;
}

}  // namespace Orvane::Network
