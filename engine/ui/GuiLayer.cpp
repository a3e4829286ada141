/*
 * Runs a Dear ImGui context of its own for labels and turns its output into UiQuads. begin() opens
 * a frame and publishes the layer in g_current, where Gui finds it; label() adds text to ImGui's
 * foreground list; end() renders and rebuilds drawList_, which then holds until the next finished
 * pass. ImGui counts y down from the top, while the quads use a bottom-left origin, so end() flips
 * both positions and texture coordinates.
 */
#include "engine/ui/GuiLayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui.h>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace engine {

namespace {
constexpr float kAtlasFontSize = 48;  // px: labels up to this size stay sharp
GuiLayer* g_current = nullptr;

ImU32 packColor(const Vec4& c) {
    const Vec4 v = glm::clamp(c, Vec4(0), Vec4(1));
    return IM_COL32(int(v.r * 255 + 0.5f), int(v.g * 255 + 0.5f), int(v.b * 255 + 0.5f), int(v.a * 255 + 0.5f));
}
Vec4 unpackColor(ImU32 c) {
    return Vec4(float(c & 0xff), float((c >> 8) & 0xff), float((c >> 16) & 0xff), float((c >> 24) & 0xff)) / 255.0f;
}
}  // namespace

struct GuiLayer::Impl {
    ImGuiContext* context = nullptr;
    ImFont* font = nullptr;
    std::shared_ptr<Texture> atlas;
    Vec2 screen{1};
    bool running = false;
};

GuiLayer::GuiLayer() : impl_(std::make_unique<Impl>()) {
    // The current context is global to ImGui, so the caller's one is put back at the end of the
    // constructor.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    impl_->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    // Null file names stop ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    const auto font = Font::defaultFont();
    if (font) impl_->font = io.Fonts->AddFontFromFileTTF(font->path().c_str(), kAtlasFontSize);
    if (impl_->font == nullptr) impl_->font = io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // This call also builds the font atlas, which must exist before the first NewFrame. ImGui owns
    // the pixels, so they are copied into the image.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    impl_->atlas = Texture::fromImage(img, "gui font atlas");
    // The texture's address serves as ImGui's texture id; end() casts it back from each draw
    // command, and impl_->atlas keeps the texture alive meanwhile.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(impl_->atlas.get()));
    ImGui::SetCurrentContext(previous);
}

GuiLayer::~GuiLayer() {
    if (g_current == this) g_current = nullptr;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(impl_->context);
    if (previous != impl_->context) ImGui::SetCurrentContext(previous);
}

GuiLayer* GuiLayer::current() { return g_current; }

void GuiLayer::begin(Vec2 screenSize, float deltaTime) {
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    impl_->screen = glm::max(screenSize, Vec2(1));
    io.DisplaySize = ImVec2(impl_->screen.x, impl_->screen.y);
    // ImGui needs a positive time step, so a zero, negative or non-finite one becomes a sixtieth
    // of a second.
    io.DeltaTime = std::isfinite(deltaTime) && deltaTime > 0 ? deltaTime : 1.0f / 60.0f;
    ImGui::NewFrame();
    impl_->running = true;
    g_current = this;
}

void GuiLayer::label(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
    if (!impl_->running || text.empty()) return;
    if (!std::isfinite(rect.x + rect.y + rect.width + rect.height + style.fontSize) || style.fontSize <= 0) return;
    ImFont* font = impl_->font;
    const float size = style.fontSize;
    // 0 means no wrapping to ImGui, so a rectangle without width wraps at 1 px instead of turning
    // wrapping off.
    const float wrap = style.wordWrap ? std::max(1.0f, rect.width) : 0.0f;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
    // Relies on TextAnchor listing three columns per row. MiddleRight is 5, so fx = 2 / 2 = 1 and
    // fy = 1 / 2 = 0.5: text 40 px wide in a 100 px rectangle starts 60 px in, centred vertically.
    const int a = int(style.alignment);
    const float fx = float(a % 3) / 2, fy = float(a / 3) / 2;
    const ImVec2 pos(rect.x + (rect.width - extent.x) * fx, rect.y + (rect.height - extent.y) * fy);
    const ImVec4 clip(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
    ImGui::GetForegroundDrawList()->AddText(font, size, pos, packColor(style.textColor * color), begin, end, wrap,
                                            style.clip ? &clip : nullptr);
}

void GuiLayer::end() {
    // Without a matching begin() nothing changes, and the previous pass's quads remain.
    if (!impl_->running) return;
    impl_->running = false;
    if (g_current == this) g_current = nullptr;
    ImGui::SetCurrentContext(impl_->context);
    ImGui::Render();
    drawList_.clear();
    const ImDrawData* data = ImGui::GetDrawData();
    const float H = impl_->screen.y;
    bool skipped = false;
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback != nullptr) continue;
            const auto* tex = reinterpret_cast<const Texture*>(cmd.TextureId);
            // ImGui gives the clip as left, top, right, bottom. On a 600 px screen, top 10 and
            // bottom 30 become y = 570 and height 20.
            const Vec4 clip(cmd.ClipRect.x, H - cmd.ClipRect.w, cmd.ClipRect.z - cmd.ClipRect.x,
                            cmd.ClipRect.w - cmd.ClipRect.y);
            // Labels are made of axis-aligned quads (two triangles each): draw them as such.
            for (unsigned i = 0; i + 6 <= cmd.ElemCount; i += 6) {
                ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX), uvLo(0, 0), uvHi(0, 0);
                const ImDrawVert* v0 = nullptr;
                for (unsigned k = 0; k < 6; ++k) {
                    const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i + k)])];
                    if (v0 == nullptr) v0 = &v;
                    // The true top-left vertex passes this test whenever it comes up, and after it
                    // only vertices at the same spot do, so uvLo ends with its coordinates. uvHi
                    // works likewise for the bottom-right.
                    if (v.pos.x <= lo.x && v.pos.y <= lo.y) uvLo = v.uv;
                    if (v.pos.x >= hi.x && v.pos.y >= hi.y) uvHi = v.uv;
                    lo = ImVec2(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y));
                    hi = ImVec2(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y));
                }
                // Needs the final bounds, hence a second pass: each vertex must sit exactly on a
                // corner of the box.
                bool quad = true;
                for (unsigned k = 0; k < 6 && quad; ++k) {
                    const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i + k)])];
                    quad = (v.pos.x == lo.x || v.pos.x == hi.x) && (v.pos.y == lo.y || v.pos.y == hi.y);
                }
                if (!quad) {
                    skipped = true;
                    continue;
                }
                UiQuad q;
                q.rect = Vec4(lo.x, H - hi.y, hi.x - lo.x, hi.y - lo.y);
                // The first vertex's colour stands for the whole quad; a glyph's vertices share
                // one colour.
                q.color = unpackColor(v0->col);
                q.texture = tex;
                // ImGui's v runs down the atlas; ours runs up.
                q.uv = Vec4(uvLo.x, 1 - uvHi.y, uvHi.x, 1 - uvLo.y);
                drawList_.addClipped(q, clip);
            }
        }
    }
    if (skipped) Log::once("gui-shapes", "gui: only labels and rectangles are drawn; other shapes were skipped");
}

}  // namespace engine
