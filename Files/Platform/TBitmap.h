#pragma once
// TBitmap: the runner's general in-memory bitmap, a BMP-like image block (the
// layout of a BMP file without its two-byte "BM" magic) with a pixel format,
// width, height and row length.  It carries images between the decoders, the
// sprite and background loaders, the 32-bit bitmaps (CBitmap32) and screen and
// surface captures.  BitmapLoader hands a decoded image over as one frame.
//
// Image block (little-endian words):
//   0 file size, 4 two reserved 16-bit words, 8 pixel offset, 12 info-header
//   size (40), 16 width, 20 height, 24 planes (16-bit, 1), 26 bits per pixel
//   (16-bit), 28 compression, 32..51 the rest of the info header, 52 palette
//   (8-bit images read from files) or pixels.
// Blocks the runner builds keep their pixels at block + 52; blocks read from a
// BMP file keep the file's pixel offset (pixels at block + offset - 2).
//
// Pixel formats: 1 = 1 bit, 2 = 4 bits, 3 = 8 bits, 4 = 15 bits, 5 = 16 bits,
// 6 = 24 bits (bytes blue, green, red), 7 = 32 bits (bytes blue, green, red,
// alpha) per pixel.  Rows are stored from the top, without padding.

#include <cstdint>

class CStream;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetPixelFormat(int format) = 0;
    virtual int GetPixelFormat() const = 0;
    virtual uint8_t* Lock(int row, uint8_t** rowPointer, int* rowLength) = 0;
    virtual void Unlock(uint8_t* token) = 0;
    virtual void Assign(const IBitmap* other) = 0;
    virtual void FreeImage() = 0;
    virtual int GetReservedFlag() const = 0;
    virtual void AttachImage(uint8_t* block, int length) = 0;
};

class TBitmap : public IBitmap {
public:
    // Size of the header that runner-built blocks put before their pixels.
    static constexpr int kHeaderSize = 52;

    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // A new empty bitmap: pixel format 7, 0 x 0.
    static TBitmap* Create() { return new TBitmap(); }
    // A new bitmap of the format and size holding a copy of `rows` (height
    // rows of the format's row length, top first).
    static TBitmap* CreateFromRows(int format, int width, int height, const uint8_t* rows);

    // Frees the image; when the stream is not at its end, reads two bytes and,
    // when they are "BM", the BMP image that the stream holds from its start.
    // A damaged file leaves the bitmap empty.
    void LoadFromStream(CStream* stream) override;
    // Store the value and recompute the row length; the image is untouched.
    void SetWidth(int width) override;
    int GetWidth() const override { return m_width; }
    void SetHeight(int height) override;
    int GetHeight() const override { return m_height; }
    void SetPixelFormat(int format) override;
    int GetPixelFormat() const override { return m_pixelFormat; }
    // The pixels; an empty bitmap first gets a zero-filled block of
    // height x row length + 52 bytes with the pixels at block + 52.  The out
    // values (each optional) are the start of `row` and the row length.
    uint8_t* Lock(int row, uint8_t** rowPointer, int* rowLength) override;
    void Unlock(uint8_t*) override {}
    // Frees the own image and takes the other's size, format and a copy of its
    // image block.
    void Assign(const IBitmap* other) override;
    void FreeImage() override;
    int GetReservedFlag() const override { return 0; }
    // Takes ownership of a runner-built block (pixels at block + its pixel
    // offset, 32-bit pixels).  A block too short for its header and pixels is
    // freed and the bitmap stays empty.
    void AttachImage(uint8_t* block, int length) override;

    // The image block and its length (null and 0 when empty).
    const uint8_t* GetImage() const { return m_image; }
    int GetImageLength() const { return m_imageLength; }
    int GetRowLength() const { return m_rowLength; }
    // True when the image (if any) holds height rows of the row length from
    // the pixels on: what a reader through Lock may touch.  A size set after
    // the image was made can break it.
    bool HoldsRows() const;

    // Bytes per row of a pixel format at a width (no padding).
    static int RowLength(int format, int width);
    // The pixel format of a bit count: 1, 4, 8, 15, 16, 24 give 1-6, anything
    // else 7.
    static int FormatFromBits(int bits);

private:
    void ReadBMP(CStream* stream);
    void ExpandPalette();

    uint8_t* m_image = nullptr;
    int m_reservedFlag = 0;
    uint8_t* m_pixels = nullptr;
    int m_imageLength = 0;
    int m_pixelFormat = 7;
    int m_width = 0;
    int m_height = 0;
    int m_rowLength = 0;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual int GetFrameDelay() const = 0;
    virtual int GetFrameCount() const = 0;
    virtual TBitmap* GetFrame(int index) const = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    // A loader with one frame holding a copy of width x height 32-bit pixels
    // (the bytes are copied as they are).  Null for a negative size or null
    // pixels with a non-empty size.
    static BitmapLoader* CreateFromPixels(const uint8_t* pixels, int width, int height);

    int GetFrameDelay() const override { return 0; }
    int GetFrameCount() const override { return m_frameCount; }
    // A new 32-bit TBitmap holding a copy of the frame (the caller owns it);
    // null past the frame count.
    TBitmap* GetFrame(int index) const override;

private:
    BitmapLoader() = default;
    uint8_t* m_image = nullptr;
    int m_imageLength = 0;
    int m_frameCount = 0;
};

// A font description (name, size, style bits 1 bold and 2 italic, and two
// more integer properties).  Nothing in the runner makes one; it is kept for
// code that passes font descriptions around.
class IQKFont {
public:
    virtual ~IQKFont() = default;
    virtual int GetFirstProperty() const = 0;
    virtual void SetFirstProperty(int value) = 0;
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual int GetSize() const = 0;
    virtual void SetSize(int size) = 0;
    virtual void SetStyle(int style) = 0;
    virtual int GetStyle() const = 0;
    virtual void Assign(const IQKFont* other) = 0;
    virtual int GetLastProperty() const = 0;
};

class TFont : public IQKFont {
public:
    TFont() = default;
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    int GetFirstProperty() const override { return m_first; }
    void SetFirstProperty(int value) override;
    const char* GetName() const override { return m_name ? m_name : ""; }
    void SetName(const char* name) override;
    int GetSize() const override { return m_size; }
    void SetSize(int size) override;
    void SetStyle(int style) override;
    int GetStyle() const override { return m_style; }
    void Assign(const IQKFont* other) override;
    int GetLastProperty() const override { return m_last; }

private:
    void Changed() {}
    char* m_name = nullptr;
    int m_size = 0;
    int m_style = 0;
    int m_first = 0;
    int m_last = 0;
};
