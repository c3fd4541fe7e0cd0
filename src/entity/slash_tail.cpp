/*
 * Records a moving blade as tip and base pairs in one ring of samples shared by three strips, and
 * turns them into vertices for a triangle strip. Start sets flags and a deadline; the next Update
 * lays down the first samples, and later calls rewrite the live sample at head until the base has
 * moved far enough to commit it. Stop moves on to the next strip slot. BuildVertices walks
 * backwards through the ring and changes nothing in the trail. Save and Load go through the fields
 * in the same order, so a change to one needs the same change in the other.
 */
#include "entity/slash_tail.h"

#include <algorithm>

#include "core/kernel/logger.h"
#include "entity/save_game.h"

namespace vk2::ai {
namespace {

// Compared with a squared length, so the base has to move about 0.28 units before a sample is
// committed.
constexpr float kCommitDistanceSq = 0.08f;
constexpr float kSelfStopSeconds = 10.0f;

// The second modulo handles negative input, where % gives a negative remainder: -1 becomes -1 + 64
// = 63, and 64 becomes 0.
uint8_t Wrap(int index) { return uint8_t(((index % kSlashTailSamples) + kSlashTailSamples) % kSlashTailSamples); }

}  // namespace

// The four weights add up to 2, hence the final 0.5. At t = 0 the result is p1 and at t = 1 it is
// p2; at t = 0.5 the halved weights are -0.0625, 0.5625, 0.5625 and -0.0625.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float w0 = -t3 + 2.0f * t2 - t;
    const float w1 = 3.0f * t3 - 5.0f * t2 + 2.0f;
    const float w2 = -3.0f * t3 + 4.0f * t2 + t;
    const float w3 = t3 - t2;
    return (p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3) * 0.5f;
}

SlashTail::SlashTail() = default;

SlashTail::SlashTail(const SlashTail& other) { *this = other; }

// The render data stays with its trail: sharing the pointer would make two destructors release the
// same data. A target that already has render data keeps it, and the next draw binds the copied
// textures and colour if they differ.
SlashTail& SlashTail::operator=(const SlashTail& other)
{
    if (this == &other)
        return *this;
    SlashTailRenderData* own = m_render;
    texture1 = other.texture1;
    texture2 = other.texture2;
    lifetime = other.lifetime;
    colour = other.colour;
    std::copy(std::begin(other.tips), std::end(other.tips), tips);
    std::copy(std::begin(other.bases), std::end(other.bases), bases);
    std::copy(std::begin(other.times), std::end(other.times), times);
    std::copy(std::begin(other.strips), std::end(other.strips), strips);
    currentStrip = other.currentStrip;
    head = other.head;
    active = other.active;
    restart = other.restart;
    stopTime = other.stopTime;
    m_render = own;
    return *this;
}

SlashTail::~SlashTail() { ReleaseRenderData(); }

void SlashTail::Setup(const char* tex1, const char* tex2, uint32_t colour_, float lifetime_)
{
    if (tex1)
        texture1 = tex1;
    if (tex2)
        texture2 = tex2;
    colour = colour_;
    lifetime = lifetime_;
}

// Hides the trail by age alone. The old samples and head stay in place, since now -
// kSlashTailNever exceeds any ordinary lifetime.
void SlashTail::Reset()
{
    currentStrip = 0;
    for (Strip& s : strips)
        s.lastUpdate = kSlashTailNever;
}

void SlashTail::Start(float now)
{
    active = true;
    restart = true;
    stopTime = now + kSelfStopSeconds;
}

// Advancing the strip here keeps the finished swing in its own slot, where IsVisible finds it as
// the one before. The slot taken over is marked as never updated, so the oldest swing does not
// show again.
bool SlashTail::Stop()
{
    if (!active)
        return false;
    active = false;
    currentStrip = uint8_t((currentStrip + 1) % kSlashTailStrips);
    strips[currentStrip].lastUpdate = kSlashTailNever;
    return true;
}

void SlashTail::Store(const Vec3& tip, const Vec3& base, float time)
{
    tips[head] = tip;
    bases[head] = base;
    times[head] = time;
}

void SlashTail::Update(const Vec3& tip, const Vec3& base, float now, float frameTime)
{
    if (!active)
        return;
    // The deadline itself still records; the first update after it ends the swing and stores
    // nothing.
    if (stopTime < now)
        Stop();
    if (!active)
        return;
    Strip& strip = strips[currentStrip];
    // Seeds two equal samples so that prev and prev2 below belong to this strip and not to the
    // last swing. With head at 10, first becomes 11, slots 11 and 12 are filled and head ends at
    // 13; slot 10 keeps the sample it had.
    if (restart) {
        head = Wrap(head + 1);
        strip.first = head;
        Store(tip, base, now);
        head = Wrap(head + 1);
        Store(tip, base, now);
        head = Wrap(head + 1);
        restart = false;
    }
    const uint8_t prev = Wrap(head - 1);
    const uint8_t prev2 = Wrap(head - 2);
    if ((bases[prev] - base).LengthSq() > kCommitDistanceSq) {
        // The live sample becomes a committed one, bent toward the blade's
        // motion where the swing turns.
        const Vec3 blade = (tips[prev2] - bases[prev2]).GetNormalized();
        const Vec3 toTip = (tip - tips[prev2]).GetNormalized();
        // Motion across the blade has a dot product of 0, so t = 1 and the curve returns tip
        // itself. Motion along the blade pulls the point back towards the previous tip: a dot
        // product of 0.5 gives t = 0.55, and 1 gives 0.1. Negative products clamp to 1.
        const float t = std::clamp(1.0f - 0.9f * blade.Dot(toTip), 0.0f, 1.0f);
        // The curve needs a point beyond tip, so the last step is extended by 5 percent.
        const Vec3 p3 = tip + (tip - tips[prev]) * 0.05f;
        tips[head] = CatmullRom(tips[prev2], tips[prev], tip, p3, t);
        bases[head] = base;
        times[head] = now - frameTime;
        head = Wrap(head + 1);
        // The ring has caught up with the strip's own start, so the oldest sample is given up.
        // Without this, first would equal head and the count in BuildVertices would fall from 64
        // to 1.
        if (head == strip.first)
            strip.first = Wrap(strip.first + 1);
    }
    // Overwrites the live slot on each update, so the ribbon reaches the blade even when nothing
    // was committed.
    Store(tip, base, now);
    strip.lastUpdate = now;
}

bool SlashTail::IsVisible(float now) const
{
    const Strip& cur = strips[currentStrip];
    // Adding 2 modulo 3 steps back one strip without going negative: 0 gives 2.
    const Strip& before = strips[(currentStrip + 2) % kSlashTailStrips];
    return now - cur.lastUpdate <= lifetime || now - before.lastUpdate <= lifetime;
}

void SlashTail::BuildVertices(float now, std::vector<SlashTailVertex>& out) const
{
    out.clear();
    if (!IsVisible(now))
        return;
    const float invLife = lifetime > 0.0f ? 1.0f / lifetime : 0.0f;
    int total = 0;
    // Newest strip first; an older strip ends just before the first sample
    // of the strip that followed it.
    int last = head;
    for (int k = 0; k < kSlashTailStrips; ++k) {
        const int s = (currentStrip + kSlashTailStrips - k) % kSlashTailStrips;
        const Strip& strip = strips[s];
        const int end = last;
        last = Wrap(strip.first - 1);
        if (now - strip.lastUpdate > lifetime)
            continue;
        // Counts across the wrap: first 62 and end 3 give Wrap(-59) + 1 = 6 samples.
        const int count = Wrap(end - strip.first) + 1;
        // A strip that would pass the budget is left out whole. At most 64 samples and three
        // closing pairs make 134 vertices, within kSlashTailVertexCapacity.
        if (total + count > kSlashTailSamples)
            break;
        total += count;
        for (int i = 0; i < count; ++i) {
            const int idx = Wrap(end - i);
            // Expiry is tested per strip, so old samples of a live strip are still emitted with
            // ages above 1: 0.6 s at a lifetime of 0.3 gives 2.
            const float age = (now - times[idx]) * invLife;
            out.push_back({tips[idx], age, 0.0f});
            out.push_back({bases[idx], age, 1.0f});
        }
        out.push_back({bases[strip.first], 0.0f, 0.0f});
        out.push_back({bases[strip.first], 0.0f, 0.0f});
    }
}

void SlashTail::Save(SaveGame& save) const
{
    save.WriteBool(active);
    save.WriteBool(restart);
    save.WriteFloat(stopTime);
    save.WriteFloat(lifetime);
    save.WriteUInt(colour);
    save.WriteUInt(head);
    save.Write(tips, sizeof tips);
    save.Write(bases, sizeof bases);
    save.Write(times, sizeof times);
    save.WriteUInt(currentStrip);
    for (const Strip& s : strips) {
        save.WriteFloat(s.lastUpdate);
        save.WriteUInt(s.first);
    }
}

bool SlashTail::Load(SaveGame& save)
{
    // The arrays are stored as raw bytes, so their sizes are part of the save format: 64 samples
    // of 12 bytes, and 64 times of 4.
    static_assert(sizeof(tips) == 768 && sizeof(times) == 256);
    uint8_t b = 0;
    if (save.ReadByte(b))
        active = b != 0;
    if (save.ReadByte(b))
        restart = b != 0;
    save.ReadFloat(stopTime);
    save.ReadFloat(lifetime);
    save.ReadUInt(colour);
    // A failed check does not end the reading; the verdict comes after the last strip. Fields that
    // the image is too short to hold do not clear it.
    bool ok = true;
    uint32_t value = 0;
    if (save.ReadUInt(value)) {
        head = uint8_t(value);
        ok = ok && head < kSlashTailSamples;
    }
    if (save.Remaining() >= sizeof tips)
        save.ReadBytes(tips, sizeof tips);
    if (save.Remaining() >= sizeof bases)
        save.ReadBytes(bases, sizeof bases);
    if (save.Remaining() >= sizeof times)
        save.ReadBytes(times, sizeof times);
    if (save.ReadUInt(value)) {
        currentStrip = uint8_t(value);
        ok = ok && currentStrip < kSlashTailStrips;
    }
    for (Strip& s : strips) {
        save.ReadFloat(s.lastUpdate);
        if (save.ReadUInt(value)) {
            s.first = uint8_t(value);
            ok = ok && s.first < kSlashTailSamples;
        }
    }
    if (ok)
        return true;
    VK2_ERROR("SlashTail::Load(): sample index out of range");
    // The textures, the colour and the lifetime are the owner's setup.
    const FixedString<59> t1 = texture1, t2 = texture2;
    const uint32_t c = colour;
    const float life = lifetime;
    *this = SlashTail();
    // The names were copied out first because the assignment puts the defaults back. The trail's
    // render data survives the reset, as operator= does not take the temporary's.
    Setup(t1.CStr(), t2.CStr(), c, life);
    return false;
}

}  // namespace vk2::ai
