/*
 * Turns text into coloured cells in a ring of lines and draws those cells, the edit line and the
 * notify lines through the debug text layer. Printf and the log sink end in PrintText, which calls
 * FeedLine when a new line begins; lines logged by other threads wait in a locked queue until Draw
 * prints them. Line numbers keep growing while LineCells maps them to ring rows, so scrolling,
 * dumping and drawing all work from currentLine_, displayLine_ and ringLines_. PrintText drops
 * text until Init has set a line width and left kStateNone. The console commands and free
 * functions reach the object through g_console.
 */
#include "app/console/console.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/debug_text/debug_text.h"
#include "app/debug_text/quad2d_buffer.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/startup_services.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/geometry/geometry_writer.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"

namespace vk2 {

namespace {

// Set by the Console constructor and cleared by its destructor, so it is null while no console
// exists.
Console* g_console = nullptr;
// True from a '\r' until the next character that is printed, which may arrive in a later PrintText
// call. That character then rewrites the current line instead of starting a new one.
bool g_pendingReturn = false;
// A cell keeps the character in its low byte and the colour in its high byte, so this is a space
// (0x20) in colour 7.
constexpr uint16_t kBlank = 0x0720;

float EngineTime()
{
    return GetKernelClock().now;
}

const char* BuildText()
{
    return "vk2 release build (" __DATE__ " " __TIME__ ")";
}

// The destructor does not unregister the commands, so the handlers test g_console before using it.
void CmdClear(const CommandArgs&)
{
    if (g_console)
        g_console->Clear();
}

void CmdToggle(const CommandArgs&)
{
    if (g_console)
        g_console->Toggle();
}

void CmdDump(const CommandArgs& args)
{
    // The command's own name counts as a word, so 2 means exactly one argument.
    if (args.Count() != 2) {
        ConsolePrintf("usage: /conDump <file_name>");
        return;
    }
    if (g_console && g_console->DumpToFile(args[1]))
        ConsolePrintf("dumped console text to file %s", args[1]);
    else
        ConsolePrintf("^1failed write file %s", args[1]);
}

void CmdHelp(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("usage: /conHelp <command/cvar/alias>");
        return;
    }
    const char* name = args[1];
    bool found = false;
    // The three lookups are independent: a name known as a command and as a variable is described
    // twice.
    if (ConsoleCommand* c = FindCommand(name)) {
        ConsolePrintf("type:        console command\nDescription: %s\nparams:      %s\n",
                      c->description ? c->description : "", c->params ? c->params : "");
        found = true;
    }
    if (CVar* v = FindCVar(name)) {
        ConsolePrintf("type:        cvar\ndescription: %s\n", v->Description());
        found = true;
    }
    // An alias with an empty text prints nothing here but still counts as found.
    if (const char* a = FindAlias(name)) {
        if (*a)
            ConsolePrintf("type:               alias\nsubstituted string: %s\n", a);
        found = true;
    }
    if (!found)
        ConsolePrintf("^1identifier not found\n");
}

}  // namespace

Console* GetConsole()
{
    return g_console;
}

Console* CreateConsole(bool devMode)
{
    if (g_console)
        return g_console;
    // The constructor has already stored the same pointer in g_console, so code it calls can reach
    // the console before this assignment.
    g_console = new Console();
    g_console->Init(cvars::r_width.GetInt(), cvars::r_height.GetInt());
    g_console->Show(false);
    // Show and Toggle refuse to act on a disabled console, so the closed state has to be set
    // before this.
    if (!devMode)
        g_console->SetEnabled(false);
    return g_console;
}

void DestroyConsole()
{
    delete g_console;
}

bool ToggleConsoleWindow()
{
    // The result tells whether the toggle was accepted, not whether the window is now open.
    return g_console && g_console->Toggle();
}

bool IsConsoleWindowOpen()
{
    return g_console && g_console->IsOpen();
}

void ConsoleWindowInput(const BusMessage& message)
{
    if (g_console && g_console->IsOpen())
        g_console->OnInputEvent(message);
}

// Leaves the state at kStateNone. Lines the main thread logs between AddSink and Init are
// therefore dropped by PrintText, while those of other threads stay queued until Draw. The
// constructing thread is taken as the main thread.
Console::Console() : mainThread_(std::this_thread::get_id())
{
    // ring_ has no initialiser of its own, so without this loop the cells would hold indeterminate
    // values.
    for (uint16_t& c : ring_)
        c = kBlank;
    if (!g_console)
        g_console = this;
    // A command that already exists is kept, so building a second console does not register the
    // names again.
    if (!FindCommand("clear"))
        RegisterCommand("clear", CmdClear);
    if (!FindCommand("con_dump"))
        RegisterCommand("con_dump", CmdDump);
    if (!FindCommand("help"))
        RegisterCommand("help", CmdHelp);
    if (!FindCommand("toggleConsole"))
        RegisterCommand("toggleConsole", CmdToggle);
    if (Logger* logger = GetLogger())
        logger->AddSink(this, kLogMaskAll);
    std::string path = GetSystemFolders().cacheFolder.CStr();
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    // The path must be set before LoadHistory, which reads it. An empty cache folder gives a bare
    // file name.
    SetHistoryPath((path + "console_history.txt").c_str());
    LoadHistory();
}

Console::~Console()
{
    // The sink is removed first, so that a line logged during the releases below does not reach a
    // half-destroyed object.
    if (Logger* logger = GetLogger())
        logger->RemoveSink(this);
    if (material_)
        rend::ReleaseInstanceRef(material_);
    if (background_)
        rend::ReleaseGeometry(background_);
    // A console that is not the registered one leaves the pointer alone.
    if (g_console == this)
        g_console = nullptr;
}

void Console::SetMetrics(float charWidth, float lineHeight)
{
    // A font missing or below one pixel would divide by zero.
    charWidth_ = charWidth >= 1.0f ? charWidth : 1.0f;
    lineHeight_ = lineHeight >= 1.0f ? lineHeight : 1.0f;
}

// The order matters: the font is chosen before its metrics are read, and the metrics are set
// before Resize divides by the character width. The state changes to closed only once the ring has
// its dimensions.
void Console::Init(int width, int height)
{
    screenWidth_ = width;
    screenHeight_ = height;
    // A width of zero or less tells Resize that there is no old text to carry over.
    lineWidth_ = -1;
    Clear();
    DebugText::SetFont(DebugText::Font8());
    SetMetrics(DebugText::CharWidth(), DebugText::LineHeight());
    screenSize_ = 0.5f;
    Resize(width, height);
    state_ = kStateClosed;
    if (!background_ && rend::GetDevice()) {
        background_ = rend::CreateGeometry(4, 6, rend::kPrimTriangleList, rend::FindVertexType("XT"));
        if (background_) {
            rend::AddGeometryRef(background_);
            if (rend::GeometryWriter* w = rend::LockGeometry(background_, 4, 0, 0, 6, 0)) {
                // The corners form a unit square and serve as both position and texture
                // coordinate. The quad is built once; DrawBackground passes the open fraction as a
                // shader parameter instead of changing the vertices.
                const float v[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                for (const auto& e : v) {
                    rend::WriteVertexElement(w, rend::kWriterPosition, e[0], e[1], 0, 0);
                    rend::WriteVertexElement(w, rend::kWriterTexCoord0, e[0], e[1], 0, 0);
                }
                rend::WriteQuadIndices(w, 1, true);
            }
            rend::UnlockGeometry(background_);
        }
    }
    if (!material_ && rend::GetMaterialManager()) {
        rend::Material* m = rend::CreateMaterialFromPattern(rend::FindMaterialPattern("misc\\console"));
        material_ = rend::CreateMaterialInstance(m);
        if (material_)
            rend::AddInstanceRef(material_);
    }
}

void Console::Clear()
{
    for (uint16_t& c : ring_)
        c = kBlank;
    ResetCompletion();
}

// Picks the line width from the pixel width, keeping two columns free, and as many lines as the
// ring can hold. With 8-pixel characters, 1280 pixels give 1280 / 8 - 2 = 158 columns and 32768 /
// 158 = 207 lines.
void Console::Resize(int width, int height)
{
    screenWidth_ = width;
    screenHeight_ = height;
    int cw = int(charWidth_);
    if (cw < 1)
        cw = 1;
    int columns = width / cw - 2;
    if (columns == lineWidth_)
        return;
    // Too narrow for even one column: a fixed shape is used, and 38 x 862 = 32756 cells still fit
    // in the ring.
    if (columns < 1) {
        lineWidth_ = 38;
        ringLines_ = 862;
        Clear();
    } else {
        int newWidth = columns < kMaxLineWidth ? columns : kMaxLineWidth;
        int newLines = kRingCells / newWidth;
        if (lineWidth_ <= 0) {
            lineWidth_ = newWidth;
            ringLines_ = newLines;
            Clear();
        } else {
            // The rows change length and so overlap their old places, which is why the text is
            // moved from a copy.
            std::vector<uint16_t> old(ring_, ring_ + kRingCells);
            int oldWidth = lineWidth_, oldLines = ringLines_, oldCurrent = currentLine_;
            lineWidth_ = newWidth;
            ringLines_ = newLines;
            Clear();
            int keep = newLines < oldLines ? newLines : oldLines;
            int cells = newWidth < oldWidth ? newWidth : oldWidth;
            // Walks from the newest line backwards and fills the new ring from its last row up.
            // Going from 207 lines to 128 keeps the newest 128, with the newest in row 127. Lines
            // are cut to the narrower width, not wrapped again.
            for (int i = 0; i < keep; ++i) {
                int oldLine = oldCurrent - i;
                int oldRow = ((oldLine % oldLines) + oldLines) % oldLines;
                int newRow = newLines - 1 - i;
                std::memcpy(ring_ + newRow * newWidth, old.data() + oldRow * oldWidth, sizeof(uint16_t) * size_t(cells));
            }
        }
    }
    // The newest text now sits in the last row, so line numbering starts over from there and the
    // view returns to the bottom.
    currentLine_ = displayLine_ = ringLines_ - 1;
}

const uint16_t* Console::LineCells(int line) const
{
    int row = ((line % ringLines_) + ringLines_) % ringLines_;
    return ring_ + row * lineWidth_;
}

std::string Console::LineText(int line) const
{
    const uint16_t* cells = LineCells(line);
    std::string text;
    // The mask strips the colour byte from the cell.
    for (int i = 0; i < lineWidth_; ++i)
        text += char(cells[i] & 0x7F);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

void Console::FeedLine()
{
    // The view follows new output only while it is at the bottom; once scrolled up it stays on the
    // same line numbers.
    if (displayLine_ == currentLine_)
        ++displayLine_;
    ++currentLine_;
    // The ring reuses rows, so this one may still hold the oldest line and must be blanked.
    uint16_t* row = const_cast<uint16_t*>(LineCells(currentLine_));
    for (int i = 0; i < lineWidth_; ++i)
        row[i] = kBlank;
    // Eight time slots are enough because DrawNotify looks at the last eight lines, whose numbers
    // differ in their low three bits.
    notifyTimes_[currentLine_ & 7] = EngineTime();
}

void Console::PrintText(const char* text)
{
    if (state_ == kStateNone || lineWidth_ <= 0)
        return;
    // The colour starts at 7 on each call, so a colour code does not carry over into the next
    // text.
    uint16_t colour = 7;
    auto isWordChar = [](unsigned char c) { return c >= 33 && c <= 127; };
    bool inWord = false;
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // A caret and the character after it select a colour and take no cell: for "^1", '1' is
        // 0x31 and its low three bits give 1. A caret at the end of the text is printed as it is.
        if (c == '^' && p[1] && p[1] != '^') {
            colour = uint16_t(static_cast<unsigned char>(p[1]) & 7);
            ++p;
            continue;
        }
        // Word wrap, decided where a word starts: a word that fits on a line
        // moves to a new one when it would pass the end; a longer word breaks
        // at the line end.
        if (!inWord) {
            int word = 0;
            while (word < lineWidth_ && isWordChar(static_cast<unsigned char>(p[word])))
                ++word;
            // With 158 columns, a 10-character word at column 150 would end at 160 and so moves to
            // a new line. The count above stops at the line width, so a word that long fails the
            // first test and stays where it is.
            if (word < lineWidth_ && column_ + word > lineWidth_)
                column_ = 0;
        }
        inWord = isWordChar(c);
        if (g_pendingReturn) {
            // Steps back one line so that the FeedLine below lands on the same row and blanks it
            // for the new text.
            --currentLine_;
            g_pendingReturn = false;
        }
        // Column 0 means that a line is due but not started. A trailing '\n' thus adds no empty
        // line until more text comes, while a second '\n' does.
        if (column_ == 0)
            FeedLine();
        switch (c) {
            case '\t': column_ += 4; break;
            case '\n': column_ = 0; break;
            case '\r':
                column_ = 0;
                g_pendingReturn = true;
                break;
            default: {
                uint16_t* row = const_cast<uint16_t*>(LineCells(currentLine_));
                if (column_ < lineWidth_)
                    row[column_] = uint16_t(c | (colour << 8));
                if (++column_ >= lineWidth_)
                    column_ = 0;
            }
        }
        // A tab may step past the end of the line.
        if (column_ >= lineWidth_)
            column_ = 0;
    }
}

void Console::Printf(const char* fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // The text was cut to 255 characters. The last one becomes a newline, so that the next output
    // still starts on its own line.
    if (n >= int(sizeof text))
        text[254] = '\n';
    PrintText(text);
}

void Console::Write(uint32_t level, const char* /*file*/, int /*line*/, const char* message)
{
    const char* prefix = "";
    switch (LogLevel(level)) {
        case LogLevel::DEBUG:
        case LogLevel::INFO: prefix = "^7"; break;
        case LogLevel::WARNING: prefix = "^3"; break;
        case LogLevel::ERROR:
        case LogLevel::FATAL: prefix = "^1"; break;
        default: break;
    }
    // The ring and the columns have no lock, so other threads only add to the queue. When it is
    // full, new lines are counted and not stored.
    if (std::this_thread::get_id() != mainThread_) {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (queued_.size() >= kMaxQueuedLines)
            ++dropped_;
        else
            queued_.push_back(std::string(prefix) + (message ? message : ""));
        return;
    }
    Printf("%s%s\n", prefix, message ? message : "");
}

void Console::PrintQueuedLines()
{
    std::vector<std::string> lines;
    uint32_t dropped = 0;
    {
        // The queue is taken over in one swap and printed after the lock is released, so logging
        // threads do not wait for the printing. If 300 lines arrived since the last call, 256 are
        // printed and 44 reported as dropped.
        std::lock_guard<std::mutex> guard(queueLock_);
        lines.swap(queued_);
        dropped = dropped_;
        dropped_ = 0;
    }
    // The line goes in as an argument, so a percent sign in a log message is not read as a format.
    for (const std::string& line : lines)
        Printf("%s\n", line.c_str());
    if (dropped)
        Printf("^3%u log lines of other threads dropped\n", dropped);
}

bool Console::Show(bool open)
{
    if (!enabled_ || state_ == kStateNone)
        return false;
    state_ = open ? kStateOpen : kStateClosed;
    return true;
}

bool Console::Toggle()
{
    if (!enabled_ || state_ == kStateNone)
        return false;
    if (state_ == kStateClosed)
        state_ = kStateOpen;
    else if (state_ == kStateOpen)
        state_ = kStateClosed;
    else
        state_ = kStateNone;
    return true;
}

void Console::SetScreenSize(float fraction)
{
    screenSize_ = fraction < 0.1f ? 0.1f : (fraction > 1.0f ? 1.0f : fraction);
}

void Console::ScrollUp(int lines)
{
    if (state_ != kStateNone)
        displayLine_ -= lines;
}

void Console::ScrollDown(int lines)
{
    if (state_ == kStateNone)
        return;
    displayLine_ += lines;
    if (displayLine_ > currentLine_)
        displayLine_ = currentLine_;
    if (displayLine_ < 0)
        displayLine_ = 0;
}

bool Console::DumpToFile(const char* path)
{
    FileHandle file;
    FileServer::OpenFile(path, file, 1);
    if (!file.IsOpen())
        return false;
    int line = currentLine_ - ringLines_ + 1;
    if (line < 0)
        line = 0;
    // Skips the empty lines at the start; empty lines after the first text are written.
    while (line <= currentLine_ && LineText(line).empty())
        ++line;
    for (; line <= currentLine_; ++line) {
        std::string text = LineText(line) + "\r\n";
        file.Write(text.data(), uint32_t(text.size()));
    }
    file.Close();
    return true;
}

// Three screen heights per second, so opening to 0.5 takes about a sixth of a second. The last
// step lands exactly on the target, which lets Draw test for a fully closed window.
void Console::Slide(float delta)
{
    float target = IsOpen() ? screenSize_ : 0.0f;
    float step = 3.0f * delta;
    if (openFraction_ < target)
        openFraction_ = openFraction_ + step >= target ? target : openFraction_ + step;
    else if (openFraction_ > target)
        openFraction_ = openFraction_ - step <= target ? target : openFraction_ - step;
}

// Fades linearly: at age 1 of 4 seconds the result is 0.75 * 255, cut to 191. The first test also
// keeps a zero time out of the division.
int Console::NotifyOpacity(float age, float notifyTime)
{
    if (std::fabs(notifyTime) < 0.001f || age > notifyTime)
        return -1;
    return int((1.0f - age / notifyTime) * 255.0f);
}

void Console::DrawBackground(int h)
{
    if (material_ && background_) {
        uint32_t param = rend::FindCommonShaderParam("UserParam0_Float", 16);
        rend::CmdSetFloatParam(material_, param, openFraction_);
        rend::CmdDrawGeometry(background_, material_, 0, 6);
    }
    rend::DrawTwoColourRect2D(Vec2(0.0f, float(h - 2)), Vec2(float(screenWidth_), float(h)));
}

void Console::Draw()
{
    PrintQueuedLines();
    if (state_ == kStateNone)
        return;
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = 0xFFFFFFFFu;
    Slide(GetKernelClock().frameDelta);
    // A closed window is still drawn while it slides up; only at fraction 0 do the notify lines
    // take its place.
    if (openFraction_ <= 0.0f && state_ == kStateClosed) {
        if (cvars::con_drawNotify.GetInt() != 0)
            DrawNotify();
        DebugText::Flush();
        return;
    }
    // The variable is compared on each drawn frame, so a change made in the console itself takes
    // effect from the next slide.
    if (cvars::con_screenSize.GetFloat() != screenSize_)
        SetScreenSize(cvars::con_screenSize.GetFloat());
    int h = int(float(screenHeight_) * openFraction_);
    consoleHeight_ = h;
    if (h > 0) {
        DrawBackground(h);
        const char* build = BuildText();
        DebugText::TextColour() = 0xFFFF0000u;
        DebugText::PrintfRaw(float(screenWidth_) - charWidth_ * float(std::strlen(build)),
                             float(h) - lineHeight_ - 3.0f, "%s", build);
        float y = float(h) - 3.0f * lineHeight_;
        // Two rows are left for the edit line and the build text. With h = 540 and 10-pixel lines,
        // 52 rows fit: the newest at y = 510, the oldest at y = 0.
        int rows = h / int(lineHeight_) - 2;
        // When the view is scrolled up, a row of carets at every fourth column takes the place of
        // one text row.
        if (displayLine_ != currentLine_) {
            std::vector<uint16_t> marks(size_t(lineWidth_), kBlank);
            for (int i = 0; i < lineWidth_; i += 4)
                marks[size_t(i)] = uint16_t('^' | (1 << 8));
            DebugText::DrawCells(marks.data(), charWidth_, y + 4.0f, lineWidth_, 255);
            y -= lineHeight_;
            --rows;
        }
        for (int line = displayLine_; rows > 0 && line >= 0 && currentLine_ - line < ringLines_; --line, --rows) {
            DebugText::DrawCells(LineCells(line), 0.0f, y, lineWidth_, 255);
            y -= lineHeight_;
        }
        DrawEditLine(float(h) - 2.0f * lineHeight_);
    }
    DebugText::Flush();
}

void Console::DrawEditLine(float y)
{
    const char* text = EditLine();
    // A cursor beyond the line width shifts the text left by the excess, which keeps the cursor in
    // view.
    int start = cursor_ > lineWidth_ ? cursor_ - lineWidth_ : 0;
    int visible = length_ - start;
    if (visible < 0)
        visible = 0;
    int p = SplitPosition();
    if (p == 0)
        p = length_;
    // The split position does not count the leading slash, so p + 1 characters are drawn in white
    // and the proposed rest in green.
    int typed = p + 1 < visible ? p + 1 : visible;
    DebugText::TextColour() = 0xFFFFFFFFu;
    DebugText::DrawText(charWidth_, y, text + start, typed, false);
    if (visible > typed) {
        DebugText::TextColour() = 0xFF00FF00u;
        DebugText::DrawText(float(p + 2) * charWidth_, y, text + start + typed, visible - typed, true);
    }
    uint32_t ms = uint32_t(EngineTime() * 1000.0f);
    // Bit 8 of the millisecond count changes every 256 ms, which makes the cursor blink.
    if (ms & 0x100) {
        DebugText::TextColour() = 0xFFE0E0E0u;
        int at = lineWidth_ + 1 < cursor_ + 1 ? lineWidth_ + 1 : cursor_ + 1;
        DebugText::DrawText(float(at) * charWidth_, y, "_", 1, false);
    }
    DebugText::TextColour() = 0xFFFFFFFFu;
}

void Console::DrawNotify()
{
    float notifyTime = cvars::con_notifyTime.GetFloat();
    if (std::fabs(notifyTime) < 0.001f)
        return;
    float y = 20.0f;
    float now = EngineTime();
    for (int line = currentLine_ - 7; line <= currentLine_; ++line) {
        if (line < 0)
            continue;
        float t = notifyTimes_[line & 7];
        // Zero marks a slot that no line has been fed into yet.
        if (t == 0.0f)
            continue;
        int opacity = NotifyOpacity(now - t, notifyTime);
        if (opacity < 0)
            continue;
        DebugText::DrawCells(LineCells(line), 10.0f, y, lineWidth_, uint8_t(opacity));
        y += lineHeight_;
    }
}

// Draws a frame holding only the console. Draw has to come before the upload and the swap, because
// it produces the text and the commands that they pass on.
void Console::RenderWhenIdle()
{
    if (!rend::GetDevice() || !rend::DeviceTestCooperativeLevel())
        return;
    bool began = rend::DeviceBeginScene();
    rend::ResetDeviceStateCache();
    if (began) {
        Draw();
        DebugText::UploadVertices();
        rend::SwapRenderCommandLists();
        rend::ExecuteRenderCommands();
        rend::DeviceEndScene();
        rend::DevicePresent();
    }
}

}  // namespace vk2
