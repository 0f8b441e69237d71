// The store's certificates, and that their passwords stay out of the log.
#include "storefixture.h"

namespace {

// Builds an unsaved certificate whose path is derived from its name; the password defaults to
// "pw".
Certificate certificate(const QString &name, int64_t addedTime, bool isDefault,
                        const QString &password = QStringLiteral("pw"))
{
    Certificate result;
    result.name = name;
    result.path = QStringLiteral("/home/user/Documents/Tessaro数字证书/") + name + QStringLiteral(".pfx");
    result.password = password;
    result.addedTime = addedTime;
    result.isDefault = isDefault;
    return result;
}

QStringList names(const QList<Certificate> &certificates)
{
    QStringList result;
    for (const Certificate &c : certificates)
        result << c.name;
    return result;
}

// Captures standard output around one addCertificate call, expects a positive id, and returns what
// was printed.
std::string capturedAdd(DatabaseManager &store, const Certificate &c)
{
    testing::internal::CaptureStdout();
    EXPECT_GT(store.addCertificate(c), 0);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST_F(StoreTest, certificateRoundTripKeepsEveryField)
{
    for (const bool isDefault : {true, false}) {
        // The password holds single and double quotes, non-ASCII text and a %1 placeholder, and
        // the round trip must keep all of them unchanged.
        Certificate c = certificate(isDefault ? "默认证书" : "other", 1700000000, isDefault, "p'w \"中\" %1");
        c.id = store().addCertificate(c);
        ASSERT_GT(c.id, 0);
        // Compares the returned optional with the record, so an absent result fails too.
        EXPECT_EQ(store().getCertificateById(c.id), c);
        EXPECT_TRUE(store().getAllCertificates().contains(c));
    }
}

TEST_F(StoreTest, certificateByMissingIdIsNothing)
{
    const int64_t id = store().addCertificate(certificate("only", 1, false));
    // The next unused id, zero and a negative id each give an empty optional.
    EXPECT_FALSE(store().getCertificateById(id + 1).has_value());
    EXPECT_FALSE(store().getCertificateById(0).has_value());
    EXPECT_FALSE(store().getCertificateById(-1).has_value());
}

TEST_F(StoreTest, certificatesListDefaultOnesFirstThenNewest)
{
    store().addCertificate(certificate("old", 100, false));
    store().addCertificate(certificate("oldDefault", 50, true));
    store().addCertificate(certificate("new", 300, false));
    store().addCertificate(certificate("newDefault", 200, true));
    // Default certificates come first, then the newest addedTime. "new" (300) is newer than
    // "newDefault" (200), yet it comes after both defaults.
    EXPECT_EQ(names(store().getAllCertificates()), QStringList({"newDefault", "oldDefault", "new", "old"}));
}

TEST_F(StoreTest, updateCertificateWritesNamePathPasswordAndDefaultButNotTime)
{
    Certificate c = certificate("before", 100, false);
    c.id = store().addCertificate(c);
    Certificate changed = certificate("after", 999, true, "new password");
    changed.id = c.id;
    EXPECT_TRUE(store().updateCertificate(changed));

    Certificate expected = changed;
    // updateCertificate leaves the added time alone, so 999 is ignored and 100 is read back.
    expected.addedTime = 100;
    EXPECT_EQ(store().getCertificateById(c.id), expected);
}

TEST_F(StoreTest, deletingACertificateLeavesSealsThatReferToIt)
{
    const int64_t id = store().addCertificate(certificate("gone", 1, true));
    Seal seal;
    seal.name = "bound";
    seal.path = "/bound.png";
    seal.certificateId = id;
    seal.id = store().addSeal(seal);

    store().deleteCertificate(id);
    EXPECT_FALSE(store().getCertificateById(id).has_value());
    EXPECT_TRUE(store().getAllCertificates().isEmpty());
    // The seal still carries the deleted certificate's id and reads back unchanged; nothing
    // cascades.
    EXPECT_EQ(store().getAllSeals(), QList<Seal>({seal}));
}

TEST_F(StoreTest, addCertificateNeverWritesThePasswordToStandardOutput)
{
    const QString password = QStringLiteral("S3cr3t-Pässwort-证书");
    const std::string output = capturedAdd(store(), certificate("signer", 1, true, password));

    EXPECT_EQ(output.find(password.toStdString()), std::string::npos);
    // Also searches for a fragment of the password, so printing only part of it fails too.
    EXPECT_EQ(output.find("S3cr3t"), std::string::npos);
    // The log is expected to print a fixed mask in place of the password and its C string, while
    // the name, the default flag and the new id appear in full.
    EXPECT_NE(output.find("addCertificate: password = '******'\n"), std::string::npos);
    EXPECT_NE(output.find("addCertificate: passwordCString = ******\n"), std::string::npos);
    EXPECT_NE(output.find("addCertificate: name = 'signer'\n"), std::string::npos);
    EXPECT_NE(output.find("addCertificate: isDefault = true\n"), std::string::npos);
    // The id is 1 because this is the first certificate in a fresh database.
    EXPECT_NE(output.find("addCertificate: 证书添加成功，ID = 1\n"), std::string::npos);
    // The password is stored all the same.
    EXPECT_EQ(store().getCertificateById(1)->password, password);
}

TEST_F(StoreTest, addCertificateLogDoesNotRevealThePasswordLength)
{
    const std::string shortLog = capturedAdd(store(), certificate("same", 1, false, "a"));
    // A one-letter and a 40-letter password must give identical logs up to the success line, so
    // the mask does not reveal the length.
    const std::string longLog = capturedAdd(store(), certificate("same", 1, false, QString(40, 'b')));
    // Only the new row id may differ.
    EXPECT_EQ(shortLog.substr(0, shortLog.find("证书添加成功")), longLog.substr(0, longLog.find("证书添加成功")));
}
