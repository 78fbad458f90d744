#pragma once
// Decoders of encoded sound files: libsndfile for WAV, AIFF, FLAC, Ogg Vorbis
// and MPEG audio, libxmp for tracker modules, and raw PCM.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "External/AudioKit/AudioKit.h"

namespace AudioKit
{
// Where encoded bytes come from.
class ByteSource
{
public:
    virtual ~ByteSource() {}
    virtual int64_t Size() = 0;
    // Answers kOK, kErrFileEOF (short read) or kErrNotReady (no bytes yet).
    virtual int Read(void* buffer, unsigned int size, unsigned int* got) = 0;
    virtual int Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    // Whether bytes up to Size() may still be on their way (a download); memory and files hold
    // all of theirs.
    virtual bool MayStillArrive() { return false; }
};

// How to reach the bytes of a sound: memory, a file part, or the user's callbacks.
struct DecoderRequest
{
    enum Origin { kMemory, kFile, kCallbacks } origin = kMemory;
    // kMemory: shared so that compressed samples can open a decoder per play.
    std::shared_ptr<const std::vector<uint8_t>> memory;
    std::string path;
    uint64_t fileOffset = 0;
    uint64_t fileLength = 0;
    // kCallbacks.
    const void* name = nullptr;
    FileOpenCallback open = nullptr;
    FileCloseCallback close = nullptr;
    FileReadCallback read = nullptr;
    FileSeekCallback seek = nullptr;
    // Raw PCM (open raw): the layout the caller gives.
    bool raw = false;
    int rawFormat = kFormatPCM16;
    int rawChannels = 1;
    int rawRate = 44100;
    int suggestedType = kTypeUnknown;
    int moduleRate = 44100;
};

class Decoder
{
public:
    virtual ~Decoder() {}
    int channels = 0;
    int rate = 0;
    // The PCM format a sample of this decoder is stored in.
    int format = kFormatPCM16;
    int type = kTypeUnknown;
    uint64_t lengthFrames = 0;
    // Reads interleaved float frames; *got may be short at the end (kErrFileEOF)
    // or while the bytes have not arrived (kErrNotReady).
    virtual int Read(float* out, unsigned int frames, unsigned int* got) = 0;
    // Reads frames in the decoder's own PCM format (for samples kept in it).
    virtual int ReadNative(uint8_t* out, unsigned int frames, unsigned int* got);
    virtual int Seek(uint64_t frame) = 0;

protected:
    // Read for decoders whose own form is PCM: through ReadNative, converted to floats.
    int ReadThroughNative(float* out, unsigned int frames, unsigned int* got);
};

std::unique_ptr<ByteSource> OpenByteSource(const DecoderRequest& request, int* result);
// Opens a decoder; *result is kErrFormat when no decoder knows the bytes.
std::unique_ptr<Decoder> OpenDecoder(const DecoderRequest& request, int* result);
}
