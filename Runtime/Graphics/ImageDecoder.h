#pragma once
// JPEG and PNG bytes into textures, images into PNG bytes. Rows are flipped at the file
// boundary: a file's first row is the texture's top row.

#include <cstddef>
#include <cstdint>
#include <vector>

class ImageReference;
class Texture2D;
struct jpeg_decompress_struct;

// Tries JPEG, then PNG; bytes that neither accepts give an 8x8 question-mark picture. An image
// whose declared size its bytes cannot hold, that is larger than a texture may be, or whose
// decoded pixels or upload copies would pass their bounds (those of a 4096 x 4096 ARGB32
// texture) is refused from its header with an error naming the texture: false, and the texture
// stays as it was.
bool LoadMemoryImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);
// The temporary buffer is only produced by compressed loading, which no device here asks for.
bool LoadJPGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** temporaryBuffer);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** temporaryBuffer);
bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& out);
void JpegMemorySourceSetup(jpeg_decompress_struct* decompressor, const uint8_t* data, size_t size);
