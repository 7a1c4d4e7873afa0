// The tool's .qm reader held against Qt's QTranslator: every shipped catalogue gives the same
// text for every message of the tool's catalogue, and so do catalogues that put the lookup
// rules to work, made by lrelease or byte by byte. The local 8-bit text is Qt's too.
#include <QDir>
#include <QString>
#include <QTranslator>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/catalogue_search.h"
#include "output/message_catalogue.h"
#include "driver/qm_catalogue.h"
#include "platform/user_locale.h"
#include "tests/support/qm_builder.h"
#include "tests/support/scratch_files.h"

#if !defined(TARVEXCOV_LOCALE_DIR) || !defined(TARVEXCOV_TEST_CATALOGUE_DIR)
#error "the test needs the folders of the built catalogues"
#endif

namespace {

struct Key {
  std::string context;
  std::string source;
  std::string comment;
};

std::u16string utf16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

// Loads `path` both ways and compares the text each gives for every key (the source text
// where there is no translation), and the local 8-bit form of it.
void expectSameAsQt(const std::string& path, const std::vector<Key>& keys) {
  QTranslator translator;
  ASSERT_TRUE(translator.load(QString::fromStdString(path))) << path;
  QmCatalogue catalogue;
  ASSERT_TRUE(parseQmCatalogue(readFile(path), catalogue)) << path;
  for (const Key& key : keys) {
    QString qt = translator.translate(key.context.c_str(), key.source.c_str(),
                                      key.comment.c_str());
    if (qt.isNull()) qt = QString::fromUtf8(key.source.c_str());
    std::u16string ours;
    if (!findQmTranslation(catalogue, key.context, key.source, key.comment, ours))
      ours = utf16(QString::fromUtf8(key.source.c_str()));
    const std::string where = path + ": " + key.context + " | " + key.source + " | " +
                              key.comment;
    EXPECT_EQ(ours, utf16(qt)) << where;
    EXPECT_EQ(toLocal8Bit(ours), qt.toLocal8Bit().toStdString()) << where;
  }
}

TEST(QmCatalogueAgainstQt, EveryShippedCatalogueGivesQtsTextForEveryMessage) {
  const QStringList files =
      QDir(QStringLiteral(TARVEXCOV_LOCALE_DIR)).entryList({QStringLiteral("*.qm")}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  std::vector<Key> keys;
  for (int i = 0; i < kMessageCatalogueSize; ++i) {
    const CatalogueEntry& entry = kMessageCatalogue[i];
    const std::string comment = entry.comment != nullptr ? entry.comment : "";
    keys.push_back({entry.context, entry.source, comment});
    // Keys the tool does not use: a comment or a context of another message.
    keys.push_back({entry.context, entry.source, "another comment"});
    keys.push_back({"Another context", entry.source, comment});
  }
  for (const QString& file : files)
    expectSameAsQt(std::string(TARVEXCOV_LOCALE_DIR) + "/" + file.toStdString(), keys);
}

TEST(QmCatalogueAgainstQt, LookupRulesOfACatalogueMadeByLrelease) {
  std::vector<Key> keys;
  for (const char* context : {"First", "Second", "Third"})
    for (const char* source : {"Open", "Euro \u20ac", "Shared", "Unfinished", "Empty", "Gone",
                               "Same", "Only here", "Nothing"})
      for (const char* comment : {"", "verb", "adjective", "c", "other"})
        keys.push_back({context, source, comment});
  expectSameAsQt(std::string(TARVEXCOV_TEST_CATALOGUE_DIR) + "/lookup_cases.qm", keys);
}

TEST(QmCatalogueAgainstQt, LookupRulesOfCataloguesMadeByteByByte) {
  QmMessage open{"C", "S", "", u"open"};
  QmMessage noContext = open;
  noContext.hasContext = false;
  noContext.translation = u"any context";
  QmMessage noSource = open;
  noSource.hasSource = false;
  noSource.translation = u"any source";
  QmMessage empty = open;
  empty.translation = u"";
  QmMessage absent = open;
  absent.nullTranslation = true;
  QmMessage twoTranslations = open;
  twoTranslations.extraFields = qmBlock(3, std::string("\0B", 2));
  QmMessage otherContext = open;
  otherContext.context = "D";
  otherContext.translation = u"other context";
  QmMessage withComment = open;
  withComment.comment = "X";
  withComment.translation = u"with comment";
  QmMessage obsoleteHash = open;
  obsoleteHash.extraFields = std::string("\x05\x00\x00\x00\x07", 5);
  QmMessage surrogates = open;
  surrogates.translation = std::u16string{u'a', 0xd800, u'b', 0xdc00, 0xd83d, 0xde00, 0xfffd};
  const std::vector<std::vector<QmMessage>> catalogues = {
      {open},
      {noContext},
      {noSource},
      {empty},
      {absent, open},
      {absent},
      {twoTranslations},
      {otherContext, open},
      {withComment},
      {withComment, open},
      {obsoleteHash},
      {surrogates},
      {},
  };
  std::vector<Key> keys;
  for (const char* context : {"C", "D", ""})
    for (const char* source : {"S", "T", ""})
      for (const char* comment : {"", "X", "Y"}) keys.push_back({context, source, comment});
  const std::string dir = makeScratchDir();
  for (size_t i = 0; i < catalogues.size(); ++i) {
    const std::string path = dir + "/case" + std::to_string(i) + ".qm";
    writeFile(path, qmCatalogueBytes(catalogues[i]));
    expectSameAsQt(path, keys);
  }
  std::filesystem::remove_all(dir);
}

// The file that the tool's search takes is the one Qt's load(name, directory) takes.
TEST(QmCatalogueAgainstQt, SameFileFoundForEachLocaleName) {
  const std::string dir = makeScratchDir();
  const QmMessage base{"C", "S", "", u""};
  // Each file translates S as its own name, so the text tells which file was read.
  for (const char* name : {"tarvexcov_fr.qm", "tarvexcov_de_AT", "tarvexcov.qm"}) {
    QmMessage message = base;
    message.translation = utf16(QString::fromUtf8(name));
    writeFile(dir + "/" + name, qmCatalogueBytes({message}));
  }
  for (const char* locale : {"fr_FR", "fr", "fr_CA", "de_AT", "de", "C", "en_US"}) {
    const std::string name = std::string("tarvexcov_") + locale;
    QTranslator translator;
    const bool qtLoaded =
        translator.load(QString::fromStdString(name), QString::fromStdString(dir));
    QmCatalogue catalogue;
    EXPECT_EQ(loadCatalogue(dir + "/", name, catalogue), qtLoaded) << locale;
    std::u16string ours;
    findQmTranslation(catalogue, "C", "S", "", ours);
    EXPECT_EQ(ours, utf16(translator.translate("C", "S"))) << locale;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
