#include "updater/statement_check.h"

#include <optional>

#include "common/install/release_version.h"
#include "common/install/update_statement.h"
#include "platform/base/base64.h"
#include "platform/crypto/ed25519.h"
#include "updater/refusal_note.h"

namespace {

const std::string kept = "，已保留原来的软件。";

bool refuse(const std::string& reason)
{
    note_refusal("更新失败！" + reason + kept);
    return false;
}

}  // namespace

bool statement_vouches_for(const StatementExpectations& expected, std::uint64_t length, std::string_view sha256)
{
    // Nothing of the statement counts before its signature has been checked.
    const std::optional<Bytes> bytes = base64_decode_strict(expected.statement);
    if (!bytes || !ed25519_signature_valid(reinterpret_cast<const char*>(bytes->data()), bytes->size(),
                                           expected.signature, expected.public_key))
        return refuse("新版软件没有有效的签名声明");
    const std::optional<UpdateStatement> statement =
        parse_update_statement({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    if (!statement) return refuse("新版软件的签名声明格式不对");
    if (statement->name != expected.name) return refuse("签名声明的文件名与本次更新不符");
    if (statement->version != expected.version) return refuse("签名声明的版本与服务器公布的版本不符");
    if (is_newer_version(statement->version, release_version))
        return refuse("不允许降级（no downgrade）：新版本低于当前版本 " + std::string(release_version));
    if (statement->length != length) return refuse("签名声明的长度与下载的文件不符");
    if (statement->sha256 != sha256) return refuse("签名声明的校验值与下载的文件不符");
    return true;
}

bool ed25519_signature_valid(const char* message, std::size_t length, std::string_view signature_base64,
                             std::string_view public_key_base64)
{
    const std::optional<Bytes> key = base64_decode_strict(public_key_base64);
    const std::optional<Bytes> signature = base64_decode_strict(signature_base64);
    if (!key || key->size() != 32 || !signature) return false;
    return ed25519_verify({reinterpret_cast<const std::uint8_t*>(message), length}, *signature, *key);
}
