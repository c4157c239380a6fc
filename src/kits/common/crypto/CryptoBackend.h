#pragma once
// What each platform's crypto library supplies to kits/common/Crypto.h (one
// of the files beside this one is built): Crypto.h's Hash, and AES-CBC
// without padding over arguments Crypto.cpp has checked already (a key of 16
// or 32 bytes, a 16-byte IV, data of whole blocks, not empty).

#include <string>
#include <string_view>

namespace quorvan::kits::crypto::backend {

bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data,
            std::string& out);

}  // namespace quorvan::kits::crypto::backend
