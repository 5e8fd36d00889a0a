// The generated art of the game's resources: each sprite frame and each
// background drawn as what it stands for, by a named look from the table
// (`look=NAME`, with `tone=NAME` for a world's palette and `tint=RRGGBB` for
// a colour of its own).  Sprites that the game tints with `image_blend` are
// drawn light so that the tint shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace placeholders::art {

struct Request {
    std::string look, tone;
    std::uint32_t tint = 0xFFFFFF;
    bool hasTint = false;
    int index = 0;              // the resource's index: seeds its variation
    int width = 0, height = 0;  // the image's size
    int frame = 0, frames = 1;  // for sprites
    int xorigin = 0, yorigin = 0;
};

// Whether a look of that name exists (for the table reader's errors).
bool IsSpriteLook(const std::string& look);
bool IsBackgroundLook(const std::string& look);
bool IsTone(const std::string& tone);

// The picture, 8-bit straight RGBA rows top to bottom (width x height x 4).
std::vector<std::uint8_t> DrawSprite(const Request& r);
std::vector<std::uint8_t> DrawBackground(const Request& r);

// Text in the built-in pixel font (capitals, digits and a few signs) into an
// RGBA image: used for labels on generated pictures and on the contact sheet.
void DrawLabel(std::vector<std::uint8_t>& rgba, int width, int height, int x, int y, const std::string& text,
               int scale, std::uint32_t rgb);
int LabelWidth(const std::string& text, int scale);

}  // namespace placeholders::art
