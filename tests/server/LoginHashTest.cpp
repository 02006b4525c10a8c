// The stored password hash: the login gate's PBKDF2-SHA256 gives the bytes of Qt's
// QPasswordDigestor, which made the hashes already stored in Users.
#include "LoginGate.h"
#include <QPasswordDigestor>
#include <gtest/gtest.h>

TEST(LoginHash, SameBytesAsQtPasswordDigestor)
{
    const struct
    {
        QString password;
        QByteArray salt;
        int iterations;
    } cases[] = {
        {QStringLiteral("demo"), QByteArray(16, 0), 1},
        {QStringLiteral("demo"), QByteArray(16, 0), LoginGate::kIterations},
        {QString(), QByteArray::fromHex("00112233445566778899aabbccddeeff"), 2},
        {QStringLiteral("Пароль-пользователя"), QByteArray::fromHex("f00dfeed"), 3},
        // a key longer than the hash's block is hashed first
        {QString(100, QLatin1Char('k')), QByteArray("salt"), 5},
        {QStringLiteral("x"), QByteArray(), 7},
        {QStringLiteral("frames-pass"), QByteArray(64, 'S'), 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " / " + std::to_string(c.iterations));
        const QByteArray expected = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, c.password.toUtf8(), c.salt, c.iterations, 32);
        EXPECT_EQ(LoginGate::DeriveKey(c.password, c.salt, c.iterations).toHex(), expected.toHex());
    }
}

TEST(LoginHash, KnownVector)
{
    // PBKDF2-HMAC-SHA256 ("password", "salt", 1 and 4096 iterations): the published values.
    EXPECT_EQ(LoginGate::DeriveKey(QStringLiteral("password"), "salt", 1).toHex(),
              QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"));
    EXPECT_EQ(LoginGate::DeriveKey(QStringLiteral("password"), "salt", 4096).toHex(),
              QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));
}
