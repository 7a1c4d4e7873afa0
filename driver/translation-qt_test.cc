// The French catalogue built at build time translates every message of the catalogue, and
// placeholders survive translation.
#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include "output/message_catalogue.h"

#ifndef TARVEXCOV_LOCALE_DIR
#error "the test needs the folder of the built catalogues"
#endif

TEST(FrenchCatalogue, EveryMessageIsTranslated) {
  QTranslator translator;
  // Fatal on purpose: with no catalogue loaded, every lookup below would come back empty and fail
  // once per message.
  ASSERT_TRUE(translator.load(QStringLiteral("tarvexcov_fr_FR"), QStringLiteral(TARVEXCOV_LOCALE_DIR)));
  for (int i = 0; i < kMessageCatalogueSize; ++i) {
    const CatalogueEntry& entry = kMessageCatalogue[i];
    // Asked of the translator directly, a missing entry gives an empty string;
    // QCoreApplication::translate would give the source text instead.
    const QString translated = translator.translate(entry.context, entry.source, entry.comment);
    EXPECT_FALSE(translated.isEmpty()) << entry.source;
    EXPECT_NE(translated, QString::fromUtf8(entry.source)) << entry.source;
    // Presence must match both ways, in any order: for a source with %1 and %2, a translation that
    // drops %2 or adds %3 fails.
    for (char n = '1'; n <= '9'; ++n) {
      const QString placeholder = QStringLiteral("%") + QChar(n);
      EXPECT_EQ(QString::fromUtf8(entry.source).contains(placeholder), translated.contains(placeholder))
          << entry.source << " " << n;
    }
  }
}
