/*
 * Copies the windows' pixels with GDI into a memory bitmap, then encodes them as PNG through WIC.
 * The pixel buffer, width and height are all that passes between the two halves. The capture runs
 * first, so an empty window list or a failed capture throws before the output file is opened.
 * Scope objects release the COM interfaces on both the normal and the throwing path.
 */
#include "Picture.h"

#include "host/SysUtils.h"

#include <wincodec.h>

#include <vector>

namespace demo {
namespace {

// Success codes other than S_OK, such as S_FALSE, pass; a failure throws with the step's text and
// the code in hex.
void Check(HRESULT hr, const wchar_t* step) {
    if (FAILED(hr)) throw host::Exception(host::Format(L"%s failed (0x%08X)", {step, static_cast<unsigned>(hr)}));
}

// Owns one COM interface pointer.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p) p->Release();
    }
    // For a pointer that is still null: a callee writing through this address replaces the old
    // value without releasing it.
    T** Out() { return &p; }
    T* operator->() const { return p; }
    T* Get() const { return p; }

private:
    T* p = nullptr;
};

// Pairs a successful CoInitializeEx with CoUninitialize. S_FALSE (COM already initialised on this
// thread) counts as success and must be balanced too; RPC_E_CHANGED_MODE must not be.
class ComScope {
public:
    ComScope() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(FResult)) CoUninitialize();
    }

private:
    HRESULT FResult;
};

// The pixels of the windows as 32-bit BGRA rows, top row first, over the rectangle that
// holds them all: the first window, then each further one (a pop-up over it) at its
// place on the screen. What no window covers is left grey.
std::vector<BYTE> CaptureWindows(const std::vector<HWND>& windows, int& width, int& height) {
    if (windows.empty()) throw host::Exception(L"No window to picture");
    RECT all{};
    for (HWND w : windows) {
        RECT r;
        GetWindowRect(w, &r);
        if (w == windows.front()) all = r;
        else UnionRect(&all, &all, &r);
    }
    width = all.right - all.left;
    height = all.bottom - all.top;
    if (width <= 0 || height <= 0) throw host::Exception(L"The window has no area to picture");
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, the row order WritePixels expects.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    std::vector<BYTE> pixels;
    if (mem && dib) {
        HGDIOBJ old = SelectObject(mem, dib);
        RECT whole{0, 0, width, height};
        FillRect(mem, &whole, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        for (HWND w : windows) {
            RECT r;
            GetWindowRect(w, &r);
            // The pixels of the window with its frame and its children, read from the
            // window's own device context (the screen may show them a little later).
            RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            HDC wdc = GetWindowDC(w);
            // Screen position becomes bitmap position by subtracting the union's corner: with the
            // union at (100,100), a pop-up at (450,380) lands at (350,280). Later windows
            // overwrite earlier ones.
            BitBlt(mem, r.left - all.left, r.top - all.top, r.right - r.left, r.bottom - r.top, wdc, 0, 0, SRCCOPY);
            ReleaseDC(w, wdc);
        }
        // GDI may batch drawing calls, so they must finish before the bitmap's memory is read
        // directly.
        GdiFlush();
        const BYTE* p = static_cast<const BYTE*>(bits);
        // Rows of 32-bit pixels need no padding, so 500 x 400 takes exactly 800,000 bytes. The
        // copy outlives the bitmap deleted below.
        pixels.assign(p, p + static_cast<size_t>(width) * height * 4);
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // opaque
        // A bitmap cannot be deleted properly while selected into a device context.
        SelectObject(mem, old);
    }
    if (dib) DeleteObject(dib);
    if (mem) DeleteDC(mem);
    if (pixels.empty()) throw host::Exception(L"The window could not be captured");
    return pixels;
}

}  // namespace

void SaveWindowPicture(const std::vector<HWND>& windows, const std::wstring& path) {
    int width = 0, height = 0;
    std::vector<BYTE> pixels = CaptureWindows(windows, width, height);

    // Declared before the interface pointers, so it is destroyed after them and COM outlasts their
    // Release calls.
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                           reinterpret_cast<void**>(factory.Out())),
          L"Creating the imaging factory");
    ComPtr<IWICStream> stream;
    Check(factory->CreateStream(stream.Out()), L"Creating the stream");
    Check(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE), L"Opening the picture file");
    ComPtr<IWICBitmapEncoder> encoder;
    Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out()), L"Creating the PNG encoder");
    Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), L"Starting the encoder");
    ComPtr<IWICBitmapFrameEncode> frame;
    Check(encoder->CreateNewFrame(frame.Out(), nullptr), L"Creating the frame");
    Check(frame->Initialize(nullptr), L"Starting the frame");
    Check(frame->SetSize(width, height), L"Sizing the frame");
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    Check(frame->SetPixelFormat(&format), L"Choosing the pixel format");
    // SetPixelFormat may succeed yet put another supported format in the variable; the buffer's
    // layout fits only BGRA.
    if (format != GUID_WICPixelFormat32bppBGRA) throw host::Exception(L"The encoder refused 32-bit pixels");
    Check(frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size()), pixels.data()),
          L"Writing the pixels");
    // The frame must be committed before the encoder, which then completes the file.
    Check(frame->Commit(), L"Finishing the frame");
    Check(encoder->Commit(), L"Finishing the picture");
}

}  // namespace demo
