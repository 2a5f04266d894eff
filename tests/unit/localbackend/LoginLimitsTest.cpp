#include "LoginLimits.h"

#include <QTest>

using namespace zered::localbackend;

class LoginLimitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void anAddressIsLimitedOnlyWhereAddressesDiffer_data();
    void anAddressIsLimitedOnlyWhereAddressesDiffer();
    void anAccountIsLimitedFromAnyAddress_data();
    void anAccountIsLimitedFromAnyAddress();
};

namespace {

constexpr LoginLimits::Limit kPerAddress{3, std::chrono::minutes(5)};
constexpr LoginLimits::Limit kPerEmail{2, std::chrono::minutes(5)};

QString account(int i)
{
    return QStringLiteral("user-%1@example.test").arg(i);
}

void addPeers()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("shared");
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("another loopback address") << "127.0.0.2" << true;
    QTest::newRow("IPv6 loopback") << "::1" << true;
    QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << true;
    QTest::newRow("a LAN address") << "192.168.1.20" << false;
    QTest::newRow("an IPv6 address") << "2001:db8::7" << false;
}

} // namespace

void LoginLimitsTest::anAddressIsLimitedOnlyWhereAddressesDiffer_data()
{
    addPeers();
}

void LoginLimitsTest::anAddressIsLimitedOnlyWhereAddressesDiffer()
{
    QFETCH(QString, peer);
    QFETCH(bool, shared);
    LoginLimits limits(kPerAddress, kPerEmail);
    const QHostAddress address(peer);
    // One failure each for as many accounts as the address may fail.
    for (int i = 0; i < kPerAddress.failures; ++i) {
        QCOMPARE(limits.retryAfter(address, account(i)), 0);
        limits.failed(address, account(i));
    }
    // An address every local client shares holds back nobody else; a distinct one is held back
    // for every account.
    QCOMPARE(limits.retryAfter(address, account(kPerAddress.failures)) == 0, shared);
    QCOMPARE(limits.retryAfter(QHostAddress(QStringLiteral("192.168.1.99")), account(0)), 0);
}

void LoginLimitsTest::anAccountIsLimitedFromAnyAddress_data()
{
    addPeers();
}

void LoginLimitsTest::anAccountIsLimitedFromAnyAddress()
{
    QFETCH(QString, peer);
    LoginLimits limits(kPerAddress, kPerEmail);
    const QHostAddress address(peer);
    for (int i = 0; i < kPerEmail.failures; ++i)
        limits.failed(address, account(0));
    const qint64 wait = limits.retryAfter(address, account(0));
    QVERIFY(wait > 0 && wait <= 300);
    QVERIFY(limits.retryAfter(QHostAddress(QStringLiteral("192.168.1.99")), account(0)) > 0);
    QCOMPARE(limits.retryAfter(address, account(1)), 0);
}

QTEST_GUILESS_MAIN(LoginLimitsTest)
#include "LoginLimitsTest.moc"
