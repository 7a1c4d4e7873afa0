// The .qm reader on catalogues made byte by byte: a whole one translates; a damaged one, in
// any of the ways a file can be cut, overwritten or made wrongly, never crashes and leaves
// every message in its source text. And the finding of the catalogue file: the locale name
// from the environment and the names tried, as Qt's loader tries them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/catalogue_search.h"
#include "driver/qm_catalogue.h"
#include "platform/platform.h"
#include "tests/support/qm_builder.h"
#include "tests/support/scratch_files.h"

namespace {

const std::vector<QmMessage> kMessages = {
    {"Error message", "%1: analysing %2\n", "", u"%1 : analyse de %2\n"},
    {"Error message", "%1: Unable to open the file %2 !\n", "",
     u"%1 : Impossible d'ouvrir le fichier %2 !\n"},
    {"Usage message", "%1: %2 FDC Files updated\n", "", u"%1 : %2 fichiers FDC mis \u00e0 jour\n"},
};

// What each message of kMessages shows with this catalogue: its translation, or its source
// text (as UTF-16) where the catalogue does not load or has none for it.
std::vector<std::u16string> shown(const std::string& bytes) {
  QmCatalogue catalogue;
  const bool loaded = parseQmCatalogue(bytes, catalogue);
  std::vector<std::u16string> texts;
  for (const QmMessage& message : kMessages) {
    std::u16string text;
    const bool found = findQmTranslation(catalogue, message.context, message.source,
                                         "a comment", text);
    EXPECT_TRUE(loaded || !found);
    if (!found) text = std::u16string(message.source.begin(), message.source.end());
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::u16string> sourceTexts() {
  std::vector<std::u16string> texts;
  for (const QmMessage& message : kMessages)
    texts.emplace_back(message.source.begin(), message.source.end());
  return texts;
}

std::vector<std::u16string> translations() {
  std::vector<std::u16string> texts;
  for (const QmMessage& message : kMessages) texts.push_back(message.translation);
  return texts;
}

// The catalogue of kMessages as the builder lays it out, and where its blocks lie: magic (16),
// language block (5 + 5), hash table block (5 + 8 per message), message block.
const std::string kWhole = qmCatalogueBytes(kMessages);
constexpr size_t kHashTableAt = 16 + 10 + 5;
const size_t kMessagesAt = kHashTableAt + 8 * kMessages.size() + 5;

std::string replaced(std::string bytes, size_t at, const std::string& with) {
  return bytes.replace(at, with.size(), with);
}

TEST(QmCatalogue, WholeCatalogueTranslatesEveryMessage) {
  EXPECT_EQ(shown(kWhole), translations());
}

TEST(QmCatalogue, EveryCutOfTheCatalogueGivesTheSourceTexts) {
  // Cut after the magic number only, the file is an empty catalogue; any other cut leaves a
  // block short or the hash table pointing past the messages.
  for (size_t size = 0; size < kWhole.size(); ++size)
    EXPECT_EQ(shown(kWhole.substr(0, size)), sourceTexts()) << "cut at " << size;
}

TEST(QmCatalogue, DamagedCatalogueGivesTheSourceTexts) {
  const std::string offset0 = kWhole.substr(kHashTableAt + 4, 4);
  const std::string field = kWhole.substr(kMessagesAt, 1);
  ASSERT_EQ(field, "\x03");  // each message starts with its translation
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"magic number only in part", qmMagic().substr(0, 15)},
      {"wrong magic number", replaced(kWhole, 3, "\x19")},
      {"block longer than the file", replaced(kWhole, 17, qmBigEndian32(0x7fffffff))},
      {"block length near 2^32", replaced(kWhole, 17, qmBigEndian32(0xfffffffb))},
      {"block header cut short", kWhole + "\x55\x00\x00"},
      {"hash table of part of an entry",
       replaced(kWhole, kHashTableAt - 4, qmBigEndian32(8 * kMessages.size() - 3))},
      {"hash entry pointing past the messages",
       replaced(kWhole, kHashTableAt + 4, qmBigEndian32(0x10000))},
      {"hash entry pointing at the end of the messages",
       replaced(kWhole, kHashTableAt + 4,
                qmBigEndian32(static_cast<uint32_t>(kWhole.size() - kMessagesAt)))},
      {"hash entry pointing at 2^32 - 1", replaced(kWhole, kHashTableAt + 4,
                                                  qmBigEndian32(0xffffffff))},
      {"hash entry pointing into a message", replaced(kWhole, kHashTableAt + 4,
                                                     qmBigEndian32(5))},
      {"two entries for one message",
       replaced(kWhole, kHashTableAt + 12, kWhole.substr(kHashTableAt + 4, 4))},
      {"hash table out of order", replaced(kWhole, kHashTableAt, qmBigEndian32(0xffffffff))},
      {"odd UTF-16 length", replaced(kWhole, kMessagesAt + 1, qmBigEndian32(3))},
      {"UTF-16 length of one byte", replaced(kWhole, kMessagesAt + 1, qmBigEndian32(1))},
      {"field longer than the messages", replaced(kWhole, kMessagesAt + 1,
                                                  qmBigEndian32(0x7ffffffe))},
      {"field length near 2^32", replaced(kWhole, kMessagesAt + 1, qmBigEndian32(0xfffffffe))},
      {"field tag no catalogue has", replaced(kWhole, kMessagesAt, "\x20")},
      {"last message without its end",
       kWhole.substr(0, kWhole.size() - 1).replace(kMessagesAt - 4, 4,
           qmBigEndian32(static_cast<uint32_t>(kWhole.size() - kMessagesAt - 1)))},
      {"second hash table", kWhole + qmBlock(0x42, "")},
      {"second message block", kWhole + qmBlock(0x69, "")},
      {"hash table without messages",
       kWhole.substr(0, kMessagesAt - 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.bytes), sourceTexts()) << c.what;
}

TEST(QmCatalogue, EveryByteOverwrittenNeverCrashes) {
  // Whatever one byte holds, the reader stays inside the file (the sanitizer build checks
  // every access); the texts shown are either the whole catalogue's or the source texts,
  // or, where a translation's own bytes changed, a translation.
  for (size_t at = 0; at < kWhole.size(); ++at) {
    for (int value : {0x00, 0x01, 0x03, 0x7f, 0x80, 0xff}) {
      std::string bytes = kWhole;
      bytes[at] = static_cast<char>(value);
      EXPECT_EQ(shown(bytes).size(), kMessages.size());
    }
  }
}

TEST(QmCatalogue, BlocksItDoesNotUseArePassedOver) {
  EXPECT_EQ(shown(kWhole + qmBlock(0x88, "\x01\x01") + qmBlock(0x2f, "abc")), translations());
  EXPECT_EQ(shown(qmMagic()), sourceTexts());
}

// An environment variable set for one test and put back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    wasSet_ = old != nullptr;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (wasSet_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool wasSet_ = false;
};

TEST(CatalogueSearch, LocaleNameFromTheEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* name;
  };
  const Case cases[] = {
      {nullptr, nullptr, "fr_FR.UTF-8", "fr_FR"},
      {nullptr, nullptr, "fr_FR@euro", "fr_FR"},
      {nullptr, nullptr, "de_AT.ISO-8859-1", "de_AT"},
      {nullptr, nullptr, "fr-FR", "fr_FR"},
      {nullptr, nullptr, "fr", "fr"},
      {nullptr, nullptr, "C", "C"},
      {nullptr, nullptr, "C.UTF-8", "C"},
      {nullptr, nullptr, "POSIX", "C"},
      {nullptr, "fr_CA.UTF-8", "C", "fr_CA"},
      {"C", "fr_FR", "fr_FR", "C"},
      {"", "", "fr_FR", "fr_FR"},
      {"", "", "", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv lcAll("LC_ALL", c.lcAll), lcMessages("LC_MESSAGES", c.lcMessages),
        lang("LANG", c.lang);
    EXPECT_EQ(localeNameFromEnvironment(), c.name)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(CatalogueSearch, NamesTriedAsQtTriesThem) {
  const std::string dir = joinPath("lib", "");
  EXPECT_EQ(catalogueCandidates(dir, "tarvexcov_fr_FR"),
            (std::vector<std::string>{dir + "tarvexcov_fr_FR.qm", dir + "tarvexcov_fr_FR",
                                      dir + "tarvexcov_fr.qm", dir + "tarvexcov_fr",
                                      dir + "tarvexcov.qm", dir + "tarvexcov"}));
  EXPECT_EQ(catalogueCandidates("lib", "tarvexcov_sr_Latn.x"),
            (std::vector<std::string>{
                joinPath("lib", "tarvexcov_sr_Latn.x.qm"), joinPath("lib", "tarvexcov_sr_Latn.x"),
                joinPath("lib", "tarvexcov_sr_Latn.qm"), joinPath("lib", "tarvexcov_sr_Latn"),
                joinPath("lib", "tarvexcov_sr.qm"), joinPath("lib", "tarvexcov_sr"),
                joinPath("lib", "tarvexcov.qm"), joinPath("lib", "tarvexcov")}));
  // A cut at the first character leaves nothing to try.
  EXPECT_EQ(catalogueCandidates(dir, "_fr"),
            (std::vector<std::string>{dir + "_fr.qm", dir + "_fr"}));
}

TEST(CatalogueSearch, FirstFileThatOpensIsTheOneRead) {
  const std::string dir = makeScratchDir();
  const std::string french = qmCatalogueBytes(kMessages);
  QmCatalogue catalogue;
  std::u16string text;
  auto analysing = [&] {
    return findQmTranslation(catalogue, kMessages[0].context, kMessages[0].source, "", text);
  };
  EXPECT_FALSE(loadCatalogue(dir, "tarvexcov_fr_FR", catalogue));

  // fr_FR falls back to fr; a folder with a catalogue's name is passed over.
  writeFile(joinPath(dir, "tarvexcov_fr.qm"), french);
  std::filesystem::create_directory(joinPath(dir, "tarvexcov_fr_FR.qm"));
  ASSERT_TRUE(loadCatalogue(dir, "tarvexcov_fr_FR", catalogue));
  EXPECT_TRUE(analysing());
  EXPECT_EQ(text, kMessages[0].translation);

  // The first file found is the one: when it is damaged, the next is not tried.
  writeFile(joinPath(dir, "tarvexcov_fr_FR"), french.substr(0, french.size() - 1));
  EXPECT_FALSE(loadCatalogue(dir, "tarvexcov_fr_FR", catalogue));
  EXPECT_FALSE(analysing());

  // A file far larger than any catalogue is not read.
  std::string large = french;
  large += qmBlock(0x55, std::string(17 * 1024 * 1024, 'x'));
  writeFile(joinPath(dir, "tarvexcov_de.qm"), large);
  EXPECT_FALSE(loadCatalogue(dir, "tarvexcov_de", catalogue));
  std::filesystem::remove_all(dir);
}

}  // namespace
