/*
 * Decodes PVRTC textures in software to four bytes per pixel. The entry point checks format and
 * size, then a short-lived decoder walks the pixels in row order. For each pixel it finds the four
 * blocks whose centres surround it, interpolates their two colour sets separately, and mixes the
 * two results by a weight taken from the block data. The four unpacked blocks are cached between
 * pixels, as neighbours usually share them.
 */
#include "Runtime/Graphics/Image/PVRTCDecompressor.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// Holds 5-bit colour and 4-bit alpha after unpacking, and 8-bit values after interpolation.
struct Colour { int r, g, b, a; };

// Share of colour B in eighths, indexed by the 2-bit modulation value.
const int kWeights0[4] = {0, 3, 5, 8};
// Weights for four-bit blocks with the mode bit set; values 1 and 2 both mix evenly, but 2 also
// makes the pixel transparent.
const int kWeights1[4] = {0, 4, 4, 8};

uint32_t ReadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Five bits of red, green and blue and four of alpha; colour A lacks blue bit 0.
Colour UnpackColour(uint32_t c, bool isColourA)
{
    Colour out;
    // Bit 15 set means an opaque colour with full 5-bit channels; otherwise three bits go to alpha
    // and the colour channels are narrower.
    if (c & 0x8000)
    {
        out.r = (c >> 10) & 31;
        out.g = (c >> 5) & 31;
        out.b = c & 31;
        if (isColourA)
            out.b |= out.b >> 4;
        out.a = 15;
        return out;
    }
    const int r = (c >> 8) & 15, g = (c >> 4) & 15;
    // Widens 4 bits to 5 by repeating the top bit, so 15 becomes 31 and 9 becomes 19.
    out.r = (r << 1) | (r >> 3);
    out.g = (g << 1) | (g >> 3);
    out.b = (c & 15) << 1;
    // Colour A has three blue bits here, because its bit 0 was masked off, so two low bits are
    // filled from the top; colour B needs just one.
    out.b |= isColourA ? (out.b >> 3) : (out.b >> 4);
    out.a = ((c >> 12) & 7) << 1;
    return out;
}

// Position of the highest set bit, which is the base-2 logarithm for a power of two: 8 gives 3.
int BitCount(unsigned v)
{
    int bits = 0;
    while (v > 1) { v >>= 1; ++bits; }
    return bits;
}

// Holds the state for one image. Sizes must be powers of two, since wrapping is done with bit
// masks, and the source must outlive the decoder.
class Decoder
{
public:
    Decoder(bool twoBit, int width, int height, const uint8_t* source)
        : m_TwoBit(twoBit), m_Width(width), m_Height(height), m_Source(source)
    {
        m_BlockWidth = twoBit ? 8 : 4;
        // At least two blocks are assumed per axis, so even a tiny image reads four blocks, or 32
        // bytes.
        m_BlocksX = std::max(width / m_BlockWidth, 2);
        m_BlocksY = std::max(height / 4, 2);
        m_TwiddleBits = BitCount(static_cast<unsigned>(std::min(m_BlocksX, m_BlocksY)));
    }

    void Decode(uint8_t* out)
    {
        for (int y = 0; y < m_Height; ++y)
            for (int x = 0; x < m_Width; ++x, out += 4)
                DecodePixel(x, y, out);
    }

private:
    // Blocks are stored in interleaved order: y supplies the even index bits and x the odd ones.
    // Once the shorter axis runs out of bits, the rest of the longer one goes on top. In a 4x2
    // grid, block (3, 1) gives 3 from interleaving plus 1 << 2, so index 7.
    int Twiddle(int bx, int by) const
    {
        int index = 0;
        for (int i = 0; i < m_TwiddleBits; ++i)
        {
            index |= ((by >> i) & 1) << (2 * i);
            index |= ((bx >> i) & 1) << (2 * i + 1);
        }
        const int longer = m_BlocksX > m_BlocksY ? bx : by;
        index |= (longer >> m_TwiddleBits) << (2 * m_TwiddleBits);
        return index;
    }

    // Unpacks one block into quadrant (qx, qy) of the 2x2 cell grid.
    void UnpackBlock(int bx, int by, int qx, int qy)
    {
        const uint8_t* block = m_Source + static_cast<size_t>(Twiddle(bx, by)) * 8;
        uint32_t modulation = ReadWord(block);
        const uint32_t colours = ReadWord(block + 4);
        // Bit 0 of this word is the mode flag rather than part of colour A, so it is masked off.
        m_ColourA[qy][qx] = UnpackColour(colours & 0xFFFE, true);
        m_ColourB[qy][qx] = UnpackColour(colours >> 16, false);
        const int mode = colours & 1;
        const int x0 = qx * m_BlockWidth, y0 = qy * 4;
        for (int py = 0; py < 4; ++py)
            for (int px = 0; px < m_BlockWidth; ++px)
            {
                int& value = m_Values[y0 + py][x0 + px];
                m_Modes[y0 + py][x0 + px] = mode;
                if (!m_TwoBit)
                {
                    value = (modulation >> (2 * (4 * py + px))) & 3;
                }
                else if (mode)
                {
                    // With the mode bit set, two-bit blocks store values for half of the pixels in
                    // a checkerboard, 16 values of 2 bits. The others get 0 as a placeholder, and
                    // Weight derives theirs from the neighbours.
                    value = 0;
                    if (((px ^ py) & 1) == 0)
                    {
                        value = modulation & 3;
                        modulation >>= 2;
                    }
                }
                else
                {
                    // One bit per pixel selects either end of the weight table, giving pure colour
                    // A or pure colour B.
                    value = (modulation >> (py * 8 + px)) & 1 ? 3 : 0;
                }
            }
    }

    // Bilinear mix of four block colours, with u counted in block widths and v in quarters. The
    // sums are 16 or 32 times too large, and the shifts bring them to nearly 8 bits. In four-bit
    // data, red 31 becomes 496, then 248, and adding 248 >> 5 makes 255.
    Colour Interpolate(const Colour (&c)[2][2], int u, int v) const
    {
        const int s = m_TwoBit ? 8 : 4;
        const auto channel = [&](int p, int q, int r, int t) {
            const int top = p * s + u * (q - p);
            const int bottom = r * s + u * (t - r);
            return top * 4 + v * (bottom - top);
        };
        Colour out;
        out.r = channel(c[0][0].r, c[0][1].r, c[1][0].r, c[1][1].r);
        out.g = channel(c[0][0].g, c[0][1].g, c[1][0].g, c[1][1].g);
        out.b = channel(c[0][0].b, c[0][1].b, c[1][0].b, c[1][1].b);
        out.a = channel(c[0][0].a, c[0][1].a, c[1][0].a, c[1][1].a);
        const int colourShift = m_TwoBit ? 2 : 1;
        const int alphaShift = m_TwoBit ? 1 : 0;
        out.r >>= colourShift; out.g >>= colourShift; out.b >>= colourShift; out.a >>= alphaShift;
        out.r += out.r >> 5; out.g += out.g >> 5; out.b += out.b >> 5; out.a += out.a >> 4;
        return out;
    }

    int Weight(int gx, int gy, bool& punchThrough) const
    {
        const int value = m_Values[gy][gx];
        if (m_Modes[gy][gx] == 0)
            return kWeights0[value];
        if (!m_TwoBit)
        {
            // Written only on this path, so the caller must start with false.
            punchThrough = value == 2;
            return kWeights1[value];
        }
        if ((((gx % m_BlockWidth) ^ (gy % 4)) & 1) == 0)
            return kWeights0[value];
        // Averages the four direct neighbours, which all hold stored values. The pixel lies in the
        // middle of the 2x2 block grid, so they never fall outside the arrays.
        return (kWeights0[m_Values[gy - 1][gx]] + kWeights0[m_Values[gy + 1][gx]] +
                kWeights0[m_Values[gy][gx - 1]] + kWeights0[m_Values[gy][gx + 1]] + 2) / 4;
    }

    // Shifting by half a block finds the block whose centre precedes the pixel, wrapping at the
    // edges. In four-bit data 8 pixels wide, x = 0 gives (0 - 2) & 7 = 6, hence block 1, with
    // block 0 as its right neighbour.
    void DecodePixel(int x, int y, uint8_t* out)
    {
        const int half = m_BlockWidth / 2;
        const int bx0 = ((x - half) & (m_Width - 1)) / m_BlockWidth;
        const int by0 = ((y - 2) & (m_Height - 1)) / 4;
        const int bx1 = (bx0 + 1) & (m_BlocksX - 1);
        const int by1 = (by0 + 1) & (m_BlocksY - 1);
        if (bx0 != m_CachedX || by0 != m_CachedY)
        {
            UnpackBlock(bx0, by0, 0, 0);
            UnpackBlock(bx1, by0, 1, 0);
            UnpackBlock(bx0, by1, 0, 1);
            UnpackBlock(bx1, by1, 1, 1);
            m_CachedX = bx0;
            m_CachedY = by0;
        }
        // Flipping the half-block bit gives the distance from that centre: with blocks 4 wide, x =
        // 2 yields 0 and x = 1 yields 3.
        const int u = (x & (m_BlockWidth - 1)) ^ half;
        const int v = (y & 3) ^ 2;
        const Colour a = Interpolate(m_ColourA, u, v);
        const Colour b = Interpolate(m_ColourB, u, v);
        bool punchThrough = false;
        const int m = Weight(u + half, v + 2, punchThrough);
        out[0] = static_cast<uint8_t>((a.r * 8 + m * (b.r - a.r)) >> 3);
        out[1] = static_cast<uint8_t>((a.g * 8 + m * (b.g - a.g)) >> 3);
        out[2] = static_cast<uint8_t>((a.b * 8 + m * (b.b - a.b)) >> 3);
        out[3] = punchThrough ? 0 : static_cast<uint8_t>((a.a * 8 + m * (b.a - a.a)) >> 3);
    }

    bool m_TwoBit;
    int m_Width, m_Height;
    const uint8_t* m_Source;
    int m_BlockWidth = 4;
    int m_BlocksX = 2, m_BlocksY = 2;
    int m_TwiddleBits = 1;
    // No block has index -1, so the first pixel always unpacks its blocks.
    int m_CachedX = -1, m_CachedY = -1;
    Colour m_ColourA[2][2] = {};
    Colour m_ColourB[2][2] = {};
    // Modulation values of the 2x2 block grid, row first, sized for the wider 8-pixel blocks.
    int m_Values[8][16] = {};
    int m_Modes[8][16] = {};
};
}

// A side is a power of two when it shares no bits with itself minus one: 12 & 11 is 8, so 12 is
// refused. On false the destination is left untouched.
bool DecompressPVRTC(int format, int width, int height, const uint8_t* source, uint8_t* destination)
{
    const bool twoBit = format == kTexFormatPVRTC2RGB || format == kTexFormatPVRTC2RGBA;
    const bool fourBit = format == kTexFormatPVRTC4RGB || format == kTexFormatPVRTC4RGBA;
    if ((!twoBit && !fourBit) || width <= 0 || height <= 0 || (width & (width - 1)) || (height & (height - 1)))
        return false;
    Decoder(twoBit, width, height, source).Decode(destination);
    return true;
}
