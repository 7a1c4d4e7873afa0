// Translation in a build without Qt (the Windows build): the catalogue of the user's locale,
// the same .qm file that the Qt build loads, read with the tool's own reader, and each
// translation shown in the local 8-bit encoding. Without a catalogue that loads, every
// message keeps its source text.
#include <string>

#include "driver/catalogue_search.h"
#include "output/message_output.h"
#include "driver/qm_catalogue.h"
#include "driver/translation.h"
#include "platform/user_locale.h"

namespace {
// Global by design: the catalogue in force, which the translation (a plain function that
// takes only the message) reads from start-up to the end of the run.
QmCatalogue catalogue;

std::string translateWithCatalogue(const CatalogueEntry& entry) {
  std::u16string translation;
  if (!findQmTranslation(catalogue, entry.context, entry.source,
                         entry.comment != nullptr ? entry.comment : "", translation))
    return entry.source;
  return toLocal8Bit(translation);
}
}  // namespace

int startTranslation(int& argc, char**, const std::string& catalogueDirectory) {
  std::string localeName = localeNameFromEnvironment();
  if (localeName.empty()) localeName = userLocaleName();
  if (loadCatalogue(catalogueDirectory, "tarvexcov_" + localeName, catalogue)) {
    useMessageTranslator(translateWithCatalogue);
  } else {
    // Composed but not shown, as in the build with Qt: without a catalogue the run is the
    // same in the source texts.
    (void)composeMessage(MessageId::CatalogueNotLoaded, {kToolName});
  }
  return argc;
}

void stopTranslation() {
  useMessageTranslator(nullptr);
  catalogue = QmCatalogue();
}
