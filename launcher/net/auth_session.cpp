/*
 * Turns a sign-in answer into an AuthSession, or refuses it whole when a required member is
 * missing or is not text.
 */
#include "net/auth_session.h"

namespace cvn {

std::optional<AuthSession> parseAuthSession(const Json& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    AuthSession session;
    // The pointers lead into session, which the loop fills directly; a failure midway returns
    // none, so no half-filled session gets out.
    const std::pair<const char*, std::string*> required[] = {
        {"accessToken", &session.accessToken}, {"signingKey", &session.signingKey},
        {"encryptionKey", &session.encryptionKey}, {"displayName", &session.displayName},
        {"email", &session.email}};
    for (const auto& [name, target] : required) {
        Field<std::string> field = textField(answer, name);
        if (!field.present())
            return std::nullopt;
        *target = std::move(field.value);
    }
    Field<std::string> refresh = textField(answer, "refreshToken");
    if (refresh.wrongType())
        return std::nullopt;
    session.refreshToken = refresh.optional();
    return session;
}

} // namespace cvn
