// A minimal PNG writer: 8-bit RGBA, no compression (stored deflate blocks). Enough for the
// few small images the build draws, and no dependency on zlib or libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::resgen {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

std::vector<uint8_t> EncodePng(const Image& image);
bool WritePng(const std::string& path, const Image& image);

}  // namespace vesk::resgen
