// HTTPS to the local research server: trusted through the test CA, refused otherwise.

#include <QSslCertificate>
#include <QTemporaryDir>

#include "dataSource/server_error.h"
#include "support/server_fixture.h"

namespace {

using testsupport::wait;

// The certificates are made once per test program on first use, in a folder that lasts the whole
// run; a failure is reported to the first caller and never retried.
QTemporaryDir& certDir() {
  static QTemporaryDir dir;
  static bool made = [] {
    QString error;
    const bool ok = fakeserver::makeTestCertificates(dir.path(), &error);
    if (!ok) ADD_FAILURE() << error.toStdString();
    return ok;
  }();
  (void)made;
  return dir;
}

class TlsTest : public ServerTest {
 protected:
  // The server presents the certificate issued by the test CA.
  fakeserver::Options serverOptions() override {
    fakeserver::Options o;
    o.certPath = certDir().filePath(QStringLiteral("server.pem"));
    o.keyPath = certDir().filePath(QStringLiteral("server.key"));
    return o;
  }
  void trustTestCa() {
    serverSettings::addTrustedCaCertificates(
        QSslCertificate::fromPath(certDir().filePath(QStringLiteral("ca.pem"))));
  }
  // Returns the error text of a failed sign-in, or an empty string when the sign-in succeeds.
  QString signInFailure() {
    try {
      wait(users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1")));
    } catch (const ServerError& e) {
      return e.textForm();
    }
    return {};
  }
};

TEST_F(TlsTest, TrustedTestCaCarriesTheWholeFlow) {
  trustTestCa();
  ASSERT_TRUE(server_->baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
  EXPECT_EQ(signInFailure(), QString());
  EXPECT_TRUE(users_->isLoggedin());
  // After the server expires the access tokens, checkToken with the stored pair must leave the
  // user signed in, over TLS as well.
  server_->expireAccessTokens();
  wait(users_->checkToken(storedAccess(), storedRefresh()));
  EXPECT_TRUE(users_->isLoggedin());
}

TEST_F(TlsTest, UntrustedCertificateIsRefusedBeforeAnythingIsSent) {
  // Without trustTestCa the handshake fails: the server records no request, and the client logs
  // badCertificate.
  EXPECT_EQ(signInFailure(), QStringLiteral("Exception: fail"));
  EXPECT_TRUE(server_->requests().isEmpty()) << "no request reached the server";
  EXPECT_TRUE(logged(QStringLiteral("badCertificate")));
  EXPECT_FALSE(users_->isLoggedin());
}

class UntrustedServerTest : public TlsTest {
 protected:
  // A self-signed certificate for the right address, not issued by the trusted CA.
  fakeserver::Options serverOptions() override {
    fakeserver::Options o;
    o.certPath = certDir().filePath(QStringLiteral("other.pem"));
    o.keyPath = certDir().filePath(QStringLiteral("other.key"));
    return o;
  }
};

TEST_F(UntrustedServerTest, CertificateFromAnotherIssuerIsRefusedEvenWithTheTestCa) {
  trustTestCa();
  // Trusting the test CA does not extend to a certificate that CA did not issue.
  EXPECT_EQ(signInFailure(), QStringLiteral("Exception: fail"));
  EXPECT_TRUE(server_->requests().isEmpty());
}

TEST_F(ServerTest, PlainHttpToANonLoopbackAddressIsNeverSent) {
  // A non-loopback http URL is refused by the client itself, so no request is sent.
  serverSettings::setCommandLineServerUrl(QStringLiteral("http://192.0.2.10:8000"));
  try {
    wait(users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1")));
    FAIL() << "sent over plain http";
  } catch (const ServerError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("fail"));
  }
  EXPECT_TRUE(logged(QStringLiteral("plain http is only allowed for loopback addresses")));
}

}  // namespace
