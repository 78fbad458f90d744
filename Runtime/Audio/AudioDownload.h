#pragma once
// What a download clip needs of the download that feeds it. The web request
// (Runtime/Export/WWW.h) implements it; the clip holds one reference and the
// download points back to the clip it feeds.

#include <cstddef>
#include <cstdint>
#include <string>

class AudioClip;

class AudioDownload
{
public:
    virtual ~AudioDownload() {}
    // The partial data and its size may only be read between these two calls.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetPartialSize() = 0;
    // 0 to 1; 0 also while the total size is unknown.
    virtual float GetProgress() = 0;
    virtual const char* GetUrl() = 0;
    virtual void SetAudioClip(AudioClip* clip) = 0;
    virtual AudioClip* GetAudioClip() const = 0;
    virtual int Retain() = 0;
    // Deletes the download when the count drops below 1; returns the new count.
    virtual int Release() = 0;
};

// The type of a URL's extension (after the last dot behind the last slash), 0 when unknown.
int AudioTypeFromURL(const std::string& url);

// The kit's file callbacks over a download (its address is the kit's file name).
int AudioClipStreamOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
int AudioClipStreamClose(void* handle, void* userData);
int AudioClipStreamRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData);
int AudioClipStreamSeek(void* handle, unsigned int position, void* userData);
