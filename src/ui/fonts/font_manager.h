// The owner of every font: reads the font patterns, loads the font files of
// font directories, rasterises installed faces on demand, hands out integer
// font handles (never reused) and follows language, resolution and device
// changes. It embeds the glyph batcher through which all text is drawn and
// measured, and is the script object "FontManager".
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/kernel/message_bus.h"
#include "core/registry/class_registry.h"
#include "ui/fonts/font.h"
#include "ui/fonts/font_desc.h"
#include "ui/fonts/font_internal.h"
#include "ui/fonts/text_batch.h"
#include "ui/fonts/text_layout.h"

namespace vk2 {

namespace rend {
// Declared by name only, because this header uses textures solely through pointers. A source file
// that looks inside one has to include the renderer's own header.
struct Texture;
}

// A forward declaration is enough here since the signatures below take only pointers to it. The
// script methods, which call GetText, include "ui/locale/wstr.h" themselves.
class WStr;

// Spacing arguments equal to this take the font's default.
constexpr int kDefaultSpacing = -666;

// Callers work with plain integer handles and texts that come without a length. The signatures
// have no default arguments, so a caller has to spell out all three spacings, using
// kDefaultSpacing where the font should decide. The methods are pure virtual: adding one here
// obliges every concrete implementation to define it.
class IFontManager {
public:
    // Virtual, so that deleting an implementation through an IFontManager pointer runs the derived
    // destructor.
    virtual ~IFontManager() = default;
    // The layout is read only. The text and the handle are passed again beside it, so they should
    // be the ones the layout was prepared from. There is no colour argument here, as
    // PrepareTextLayout already takes it.
    virtual int DrawTextLayout(const char16_t* text, int handle, const TextLayout* layout) = 0;
    // Zero is an ordinary spacing and not a request for the default; only kDefaultSpacing (-666)
    // is that, and each of the three spacings can ask for it on its own. The rectangle is a
    // reference and must exist, while the clip rectangle is a pointer.
    virtual int DrawText(const char16_t* text, int handle, const TextRect& rect, uint32_t colour, uint32_t flags,
                         const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) = 0;
    virtual TextRect GetLayoutRect(const TextLayout* layout) = 0;
    // The rectangle comes back through the last argument and the int tells how the call went. The
    // script wrapper treats a negative result as failure and discards the rectangle, so an
    // implementation must keep negative values for that case.
    virtual int MeasureText(const char16_t* text, int handle, const TextRect& rect, uint32_t flags,
                            const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing,
                            TextRect* out) = 0;
    // The slot is a reference to the caller's pointer, so the call can set or replace what the
    // caller holds. Copies of the old pointer made elsewhere aren't updated with it.
    virtual int PrepareTextLayout(TextLayout*& slot, const char16_t* text, int handle, const TextRect& rect,
                                  uint32_t colour, uint32_t flags, const TextRect* clipRect, int charSpacing,
                                  int wordSpacing, int lineSpacing) = 0;
    virtual int ObtainFontHandleByPatternName(const char* name, float height, bool scaled) = 0;
    virtual int ObtainFontHandleByFontDesc(const FontDesc& desc, float height, bool scaled) = 0;
    // Returned by value, so a caller may change its copy without touching the font, and may keep
    // it after the font is gone.
    virtual FontDesc GetFontDesc(int handle) = 0;
    virtual float GetFontSymbolHeight(int handle) = 0;
    virtual float GetFontSymbolAverageWidth(int handle) = 0;
    virtual bool Init(const char* patternFile, const char* fontDirectory) = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceReset() = 0;
    // For long-lived references keep the handle and ask again for the pointer. As handles are
    // never reused, an old one can't come to mean another font, whereas an old pointer can outlive
    // its object.
    virtual Font* GetFontByHandle(int handle) = 0;
    // The callback gets a mutable reference, so it can change the fonts it visits, not merely
    // inspect them. The same holds for the two walkers below.
    virtual void ForEachFont(const std::function<void(Font&)>& fn) = 0;
    virtual void ForEachInternalFont(const std::function<void(FontInternal&)>& fn) = 0;
    virtual void ForEachPattern(const std::function<void(FontPattern&)>& fn) = 0;
    virtual int CreateFontFromTtf(const FontDesc& desc, float size, int pageWidth, int pageHeight, int margin,
                                  const std::u16string* symbolSet) = 0;
    // Sizes are given as a number of lines and a number of spans for each line, so 3 lines of 4
    // spans describe 12 spans in all. The slot is passed by reference, as in PrepareTextLayout.
    virtual void CreateTextLayout(TextLayout*& slot, uint32_t lineCount, uint32_t spansPerLine) = 0;
    virtual bool SaveFonts(const std::vector<int>& handles, const char* file) = 0;
    virtual bool LoadFonts(const char* directory, bool loadAllCodePages) = 0;
    virtual bool LoadFontsFromFile(const char* file, bool loadAllCodePages) = 0;
    virtual bool LoadFontPatterns(const char* file) = 0;
    virtual void SetBlendMode(int mode) = 0;
    virtual void EnablePixelMode() = 0;
    virtual void DisablePixelMode() = 0;
    // This and the queries that follow take the text and its full formatting, not a prepared
    // layout. For answers that match what is on the screen, pass the same handle, rectangle,
    // flags, clip rectangle and spacings as the draw call.
    virtual int GetStringsNumber(const char16_t* text, int handle, const TextRect& rect, uint32_t flags,
                                 const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) = 0;
    // The line comes before the handle. Both are plain ints, so swapping them compiles without
    // complaint.
    virtual TextRect GetStringRect(const char16_t* text, int line, int handle, const TextRect& rect, uint32_t flags,
                                   const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) = 0;
    // Two character positions precede the handle here, which makes three ints in a row whose order
    // the compiler can't check.
    virtual TextRect GetSubstringRect(const char16_t* text, int firstChar, int lastChar, int handle,
                                      const TextRect& rect, uint32_t flags, const TextRect* clipRect,
                                      int charSpacing, int wordSpacing, int lineSpacing) = 0;
    virtual int GetStringIdForChar(const char16_t* text, int charIndex, int handle, const TextRect& rect,
                                   uint32_t flags, const TextRect* clipRect, int charSpacing, int wordSpacing,
                                   int lineSpacing) = 0;
    virtual int GetFirstCharIdForString(const char16_t* text, int line, int handle, const TextRect& rect,
                                        uint32_t flags, const TextRect* clipRect, int charSpacing, int wordSpacing,
                                        int lineSpacing) = 0;
    virtual int GetLastCharIdForString(const char16_t* text, int line, int handle, const TextRect& rect,
                                       uint32_t flags, const TextRect* clipRect, int charSpacing, int wordSpacing,
                                       int lineSpacing) = 0;
    virtual int GetFirstVisibleCharIdForString(const char16_t* text, int line, int handle, const TextRect& rect,
                                               uint32_t flags, const TextRect* clipRect, int charSpacing,
                                               int wordSpacing, int lineSpacing) = 0;
    virtual int GetLastVisibleCharIdForString(const char16_t* text, int line, int handle, const TextRect& rect,
                                              uint32_t flags, const TextRect* clipRect, int charSpacing,
                                              int wordSpacing, int lineSpacing) = 0;
    // The three variants differ in name and not by overloading. Textures and rectangles pair up by
    // position: all textures come first, then their rectangles in the same order.
    virtual void BeginMask(rend::Texture* t1, const TextRect& r1) = 0;
    virtual void BeginMask2(rend::Texture* t1, rend::Texture* t2, const TextRect& r1, const TextRect& r2) = 0;
    virtual void BeginMask3(rend::Texture* t1, rend::Texture* t2, rend::Texture* t3, const TextRect& r1,
                            const TextRect& r2, const TextRect& r3) = 0;
    virtual void EndMask() = 0;
    virtual void SetPixelAlign(bool snapX, bool snapY) = 0;
};

// The three bases give it its script identity, its text interface and its place on the message
// bus. With multiple inheritance a base pointer need not hold the same address as the object, so
// convert between them with C++ casts and never through void* or reinterpret_cast.
class FontManager : public vk2Unk, public IFontManager, public BusListener {
public:
    // "FontManager": parent vk2Unk, a factory, the nineteen script methods.
    static ClassInfo s_classInfo;
    // These are compile-time constants, so they can be used as case labels where a message is told
    // apart by its number.
    static constexpr int kMsgDeviceLost = 106;
    static constexpr int kMsgDeviceReset = 107;
    static constexpr int kMsgCompleteJobs = 125;

    FontManager();
    // Overrides the virtual destructor of the interface, so the manager can be destroyed through
    // an IFontManager pointer as well as through its own type.
    ~FontManager() override;

    // --- IFontManager --------------------------------------------------------------
    int DrawTextLayout(const char16_t* text, int handle, const TextLayout* layout) override;
    // The overrides repeat the interface's signatures exactly. Because of the override keyword,
    // changing a parameter in one place only is a compile error and not a silent new overload.
    int DrawText(const char16_t* text, int handle, const TextRect& rect, uint32_t colour, uint32_t flags,
                 const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) override;
    TextRect GetLayoutRect(const TextLayout* layout) override;
    int MeasureText(const char16_t* text, int handle, const TextRect& rect, uint32_t flags, const TextRect* clipRect,
                    int charSpacing, int wordSpacing, int lineSpacing, TextRect* out) override;
    int PrepareTextLayout(TextLayout*& slot, const char16_t* text, int handle, const TextRect& rect, uint32_t colour,
                          uint32_t flags, const TextRect* clipRect, int charSpacing, int wordSpacing,
                          int lineSpacing) override;
    int ObtainFontHandleByPatternName(const char* name, float height, bool scaled) override;
    int ObtainFontHandleByFontDesc(const FontDesc& desc, float height, bool scaled) override;
    FontDesc GetFontDesc(int handle) override;
    float GetFontSymbolHeight(int handle) override;
    float GetFontSymbolAverageWidth(int handle) override;
    bool Init(const char* patternFile, const char* fontDirectory) override;
    void OnDeviceLost() override;
    void OnDeviceReset() override;
    Font* GetFontByHandle(int handle) override;
    void ForEachFont(const std::function<void(Font&)>& fn) override;
    void ForEachInternalFont(const std::function<void(FontInternal&)>& fn) override;
    void ForEachPattern(const std::function<void(FontPattern&)>& fn) override;
    int CreateFontFromTtf(const FontDesc& desc, float size, int pageWidth, int pageHeight, int margin,
                          const std::u16string* symbolSet) override;
    void CreateTextLayout(TextLayout*& slot, uint32_t lineCount, uint32_t spansPerLine) override;
    bool SaveFonts(const std::vector<int>& handles, const char* file) override;
    bool LoadFonts(const char* directory, bool loadAllCodePages) override;
    bool LoadFontsFromFile(const char* file, bool loadAllCodePages) override;
    bool LoadFontPatterns(const char* file) override;
    void SetBlendMode(int mode) override;
    void EnablePixelMode() override;
    void DisablePixelMode() override;
    int GetStringsNumber(const char16_t* text, int handle, const TextRect& rect, uint32_t flags,
                         const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) override;
    TextRect GetStringRect(const char16_t* text, int line, int handle, const TextRect& rect, uint32_t flags,
                           const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) override;
    TextRect GetSubstringRect(const char16_t* text, int firstChar, int lastChar, int handle, const TextRect& rect,
                              uint32_t flags, const TextRect* clipRect, int charSpacing, int wordSpacing,
                              int lineSpacing) override;
    int GetStringIdForChar(const char16_t* text, int charIndex, int handle, const TextRect& rect, uint32_t flags,
                           const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) override;
    // The script file calls this method and the next three through one member-pointer type,
    // LineQuery. Their signatures therefore have to stay identical to each other, and a change to
    // them must be made in that type too.
    int GetFirstCharIdForString(const char16_t* text, int line, int handle, const TextRect& rect, uint32_t flags,
                                const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) override;
    int GetLastCharIdForString(const char16_t* text, int line, int handle, const TextRect& rect, uint32_t flags,
                               const TextRect* clipRect, int charSpacing, int wordSpacing, int lineSpacing) override;
    int GetFirstVisibleCharIdForString(const char16_t* text, int line, int handle, const TextRect& rect,
                                       uint32_t flags, const TextRect* clipRect, int charSpacing, int wordSpacing,
                                       int lineSpacing) override;
    int GetLastVisibleCharIdForString(const char16_t* text, int line, int handle, const TextRect& rect,
                                      uint32_t flags, const TextRect* clipRect, int charSpacing, int wordSpacing,
                                      int lineSpacing) override;
    void BeginMask(rend::Texture* t1, const TextRect& r1) override;
    void BeginMask2(rend::Texture* t1, rend::Texture* t2, const TextRect& r1, const TextRect& r2) override;
    void BeginMask3(rend::Texture* t1, rend::Texture* t2, rend::Texture* t3, const TextRect& r1, const TextRect& r2,
                    const TextRect& r3) override;
    void EndMask() override;
    void SetPixelAlign(bool snapX, bool snapY) override;

    // --- FontManager alone ----------------------------------------------------------------
    int DrawText(const WStr* text, int handle, const float rect[4], uint32_t colour, uint32_t flags,
                 const float clipRect[4], int charSpacing, int wordSpacing, int lineSpacing);
    // Unlike the interface version, this returns the rectangle itself and has no separate status.
    // A parameter written as float[4] is really a pointer: the compiler doesn't check the length,
    // so the caller must supply four readable floats.
    TextRect MeasureText(const WStr* text, int handle, const float rect[4], uint32_t flags, const float clipRect[4],
                         int charSpacing, int wordSpacing, int lineSpacing);
    int GetStringsNumber(const WStr* text, int handle, const float rect[4], uint32_t flags, const float clipRect[4],
                         int charSpacing, int wordSpacing, int lineSpacing);
    // Takes the parts of a font description one by one, for callers that have no FontDesc at hand,
    // such as the script method. Several neighbours are bools or ints that convert into each other
    // silently, so check the order at each call.
    int ObtainFontHandleByFontFields(const char* name, int style, int creationType, bool isMonospaced, int codePage,
                                     bool isHieroglyphic, bool isSystem, float height, bool scaled);
    // Passes its arguments on unchanged, so it gives the same handle as the method it calls. The
    // inner call is virtual and follows any override.
    int ObtainFontHandleByPatternName2(const char* name, float height, bool scaled) {
        return ObtainFontHandleByPatternName(name, height, scaled);
    }

    void OnMessage(const BusMessage& message) override;
    void ValidateFonts(bool keepCodePages);
    void OnLanguageChanged();
    void Clear();

    // Rewrites the alpha byte of every inline colour code of the text.
    static void SetInternalTextAlpha(WStr* text, uint32_t alpha);
    // A script rectangle (left, top, z, w) as left, top, width, height.
    static TextRect RectFromQuat(const float q[4]);

    // A mutable reference to the embedded batcher and not a copy. It is valid just as long as the
    // manager lives.
    TextBatch& Batch() { return m_textBatch; }
    // This and the next three accessors return the live containers without copying. The vectors
    // can't be changed through them, but the fonts and patterns they point to can. Don't hold an
    // iterator across a call that may add or remove entries, because growth of a vector
    // invalidates it.
    const std::vector<FontInternal*>& InternalFonts() const { return m_internalFonts; }
    const std::vector<Font*>& Fonts() const { return m_fonts; }
    const std::vector<FontPattern*>& Patterns() const { return m_patterns; }
    const std::vector<std::string>& FontDirectories() const { return m_fontDirectories; }
    int ListenerId() const { return m_listenerId; }

private:
    // Works on a description and a size, with no handle involved. Handles enter at
    // FindOrCreateFont, which takes the internal font together with the pattern name, height and
    // scaled flag of the request.
    FontInternal* FindOrCreateInternal(const FontDesc& desc, float size);
    FontInternal* FindNearestLoaded(const FontDesc& desc, float size);
    // Has two results: the internal font as the return value and its description through the last
    // argument.
    FontInternal* ResolvePattern(const char* name, float height, bool scaled, FontDesc* descOut);
    int FindOrCreateFont(FontInternal* internal, const char* patternName, float height, bool scaled);
    // Goes from the public handle to the internal font, which is what Args needs beside the
    // handle.
    FontInternal* InternalOf(int handle);
    // Gathers the parameters of a text call into one structure. Mind the order: the clip rectangle
    // comes before colour and flags here, but after them in the public methods. Colour and flags
    // are both uint32_t, so exchanging them compiles.
    TextLayoutArgs Args(const char16_t* text, FontInternal* font, int handle, const TextRect& rect,
                        const TextRect* clipRect, uint32_t colour, uint32_t flags, int charSpacing, int wordSpacing,
                        int lineSpacing);

    // Plain pointers: clearing or destroying these vectors frees none of the objects, so deletion
    // has to be done explicitly.
    std::vector<FontInternal*> m_internalFonts;
    std::vector<Font*> m_fonts;
    std::vector<FontPattern*> m_patterns;
    // Holds pointers just as m_patterns does, and frees nothing by itself. A pattern that is
    // deleted must leave both containers, or the other keeps a dangling pointer. Keys are compared
    // byte by byte, so names differing in case are different patterns.
    std::map<std::string, FontPattern*> m_patternsByName;
    // Held by value, so this header needs the full type. It is built and destroyed together with
    // the manager.
    TextBatch m_textBatch;
    // Stays at -1 until an id has been assigned.
    int m_listenerId = -1;
    std::vector<std::string> m_fontDirectories;
};

// The manager of the running program (null before start-up and after shutdown).
FontManager* GetFontManager();
// Takes a plain pointer, so the type says nothing about who deletes the manager.
void SetFontManager(FontManager* manager);

// Start-up: registers the font classes, creates the manager, initialises it
// with "fonts/fontpatterns.ptr" and "fonts"; false stops the start.
bool StartFontManager();
// The counterpart of StartFontManager. Fetch the manager with GetFontManager when it is needed and
// don't cache the pointer beyond this call, since the global is null after shutdown.
void StopFontManager();

// Size for the screen: height x r_width / 1024, made whole for a WINDOWS font.
float ScaleFontSizeForScreen(float height, int creationType);

}  // namespace vk2
