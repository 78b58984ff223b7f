// vesk-resgen OUTDIR: writes pbbar.png, pbbaron.png, pbbarp.png (the transport strips in the
// states disabled, enabled and active), icon42.png and bitmaps.xrc, which names them
// "PBBAR", "PBBARON", "PBBARP" and "ICON42" for the resource loader.
#include <cstdio>
#include <string>

#include "glyphs.h"
#include "png.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: vesk-resgen OUTDIR\n");
    return argc == 2 ? 0 : 2;
  }
  const std::string dir = argv[1];
  using namespace vesk::resgen;
  const char* strips[] = {"pbbar.png", "pbbaron.png", "pbbarp.png"};
  for (int state = 0; state < 3; ++state) {
    if (!WritePng(dir + "/" + strips[state], DrawTransportStrip(state))) {
      std::fprintf(stderr, "vesk-resgen: cannot write %s/%s\n", dir.c_str(), strips[state]);
      return 1;
    }
  }
  if (!WritePng(dir + "/icon42.png", DrawIcon(32))) {
    std::fprintf(stderr, "vesk-resgen: cannot write %s/icon42.png\n", dir.c_str());
    return 1;
  }
  const std::string xrc = dir + "/bitmaps.xrc";
  FILE* f = std::fopen(xrc.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "vesk-resgen: cannot write %s\n", xrc.c_str());
    return 1;
  }
  std::fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n"
      "  <object class=\"wxBitmap\" name=\"PBBAR\">pbbar.png</object>\n"
      "  <object class=\"wxBitmap\" name=\"PBBARON\">pbbaron.png</object>\n"
      "  <object class=\"wxBitmap\" name=\"PBBARP\">pbbarp.png</object>\n"
      "  <object class=\"wxIcon\" name=\"ICON42\">icon42.png</object>\n"
      "</resource>\n",
      f);
  return std::fclose(f) == 0 ? 0 : 1;
}
