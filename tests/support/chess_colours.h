#pragma once
// The colour table the chess data tool writes (class name -> RGB) and the
// class a read-back pixel belongs to, for the tests that look at the board.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vk2::test {

// The four classes of squares and pieces; the marks' colours of the table
// are left out (a mark covers a square only where the board shows one).
inline std::map<std::string, uint32_t> ReadChessColourTable()
{
    std::map<std::string, uint32_t> out;
    std::ifstream in(std::string(VK2_CHESS_DATA_DIR) + "/chess_colours.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, hex;
        if (!(words >> name >> hex)) continue;
        if (name == "light_square" || name == "dark_square" || name == "white_piece" || name == "black_piece")
            out[name] = uint32_t(std::strtoul(hex.c_str(), nullptr, 16)) & 0xFFFFFFu;
    }
    return out;
}

// How far a pixel lies from a reference colour under any brightness from
// `minScale` to 1.1 times it (lighting scales the texture's colour).
inline float ChessColourDistance(uint32_t pixel, uint32_t reference, float minScale = 0.6f)
{
    auto channel = [](uint32_t rgb, int i) { return float((rgb >> (16 - 8 * i)) & 0xFF); };
    float pr = 0, rr = 0;
    for (int i = 0; i < 3; ++i) {
        pr += channel(pixel, i) * channel(reference, i);
        rr += channel(reference, i) * channel(reference, i);
    }
    const float k = std::fmin(std::fmax(rr > 0 ? pr / rr : 0.0f, minScale), 1.1f);
    float d = 0;
    for (int i = 0; i < 3; ++i) {
        const float e = channel(pixel, i) - k * channel(reference, i);
        d += e * e;
    }
    return std::sqrt(d);
}

// The class of the table nearest to the pixel.
inline std::string ChessColourClass(uint32_t pixel, const std::map<std::string, uint32_t>& table,
                                    float minScale = 0.6f)
{
    std::string best;
    float bestDistance = 1e9f;
    for (const auto& [name, rgb] : table) {
        const float d = ChessColourDistance(pixel, rgb, minScale);
        if (d < bestDistance) bestDistance = d, best = name;
    }
    return best;
}

}  // namespace vk2::test
