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

void MakeGainSlider(wxWindow* slider, int maxTenths) {
  auto* widget = static_cast<GtkWidget*>(slider->GetHandle());
  // wx may hold the scale in a box of its own.
  if (widget && GTK_IS_CONTAINER(widget) && !GTK_IS_SCALE(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next)
      if (GTK_IS_SCALE(c->data)) widget = GTK_WIDGET(c->data);
    g_list_free(children);
  }
  if (widget == nullptr || !GTK_IS_SCALE(widget)) return;
  GtkScale* scale = GTK_SCALE(widget);
  gtk_range_set_show_fill_level(GTK_RANGE(scale), FALSE);
  gtk_scale_set_has_origin(scale, FALSE);
  // The position as a number means nothing to the user; the dialog shows the gain instead.
  gtk_scale_set_draw_value(scale, FALSE);
  gtk_scale_add_mark(scale, maxTenths, GTK_POS_RIGHT, nullptr);
  InstallStyle();
  slider->InvalidateBestSize();
}

void MakeCompact(wxWindow* control) {
  auto* widget = static_cast<GtkWidget*>(control->GetHandle());
  if (widget == nullptr) return;
  InstallStyle();
  gtk_widget_set_name(widget, CompactName);
  control->InvalidateBestSize();
}

}  // namespace vesk::platform
