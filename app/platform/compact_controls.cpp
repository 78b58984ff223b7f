#include "app/platform/compact_controls.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace vesk::platform {
namespace {

constexpr const char* CompactName = "vesk-compact";

// One style sheet for the screen, matching the controls by widget name.
void InstallStyle() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "#vesk-compact, #vesk-compact * {"
                                  "  min-height: 0; padding-top: 0; padding-bottom: 0;"
                                  "  margin-top: 0; margin-bottom: 0; }"
                                  "#vesk-compact button { padding-left: 4px; padding-right: 2px; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace

void MakeCompact(wxWindow* control) {
  auto* widget = static_cast<GtkWidget*>(control->GetHandle());
  if (widget == nullptr) return;
  InstallStyle();
  gtk_widget_set_name(widget, CompactName);
  control->InvalidateBestSize();
}

}  // namespace vesk::platform
