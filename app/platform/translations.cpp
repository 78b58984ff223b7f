#include "app/platform/translations.h"

#include <wx/translation.h>

namespace vesk::platform {

void InstallTranslations(base::Language language) {
  auto* translations = new wxTranslations;
  const std::string root = base::CatalogRoot();
  if (!root.empty()) wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(root));
  translations->SetLanguage(language == base::Language::Japanese ? wxLANGUAGE_JAPANESE
                                                                 : wxLANGUAGE_ENGLISH_US);
  if (language == base::Language::Japanese) {
    translations->AddCatalog(base::CatalogDomain);
    // wx's own texts (the stock buttons, the file dialogs' messages): Debian's wx3.2-i18n.
    translations->AddStdCatalog();
  }
  wxTranslations::Set(translations);  // takes ownership and frees the previous one
}

}  // namespace vesk::platform
