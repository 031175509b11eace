#pragma once

#include "editor/PianoRollLayer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

namespace corvanta
{
/** Draws a piano roll's note layer on a thread of its own, so a huge file's bars never hold up
    the message thread. One render at a time; starting another or cancelling stops the one in
    progress within a few milliseconds and waits for it.

    The bars are read, not copied: the owner must not change them while isRendering(), and must
    cancel (or destroy this) first.
    @code
    renderer.start (view, notes, [safe] (std::uint64_t generation)
                    { juce::MessageManager::callAsync ([safe, generation] { if (safe != nullptr) safe->delivered (generation); }); });
    // later, on the message thread:
    if (auto layer = renderer.take (generation)) { image = layer->image; }
    @endcode
*/
class PianoRollLayerRenderer
{
public:
    struct Layer
    {
        juce::Image image;
        PianoRollLayerView view;
    };

    PianoRollLayerRenderer() = default;
    ~PianoRollLayerRenderer();

    /** Starts drawing `view`; `onFinished` is called on the drawing thread with the render's
        generation once its image is ready for take(). Given a layer (an image of its own) that
        differs from `view` only in the hovered key, only the two keys' rows of it are redrawn. */
    void start (const PianoRollLayerView& view, const PianoRollNotes& notes, std::function<void (std::uint64_t)> onFinished, std::optional<Layer> hoverBase = std::nullopt);

    /** Stops and forgets the render in progress, if any. */
    void cancel();

    /** The view being drawn, if any. */
    std::optional<PianoRollLayerView> pendingView() const;

    bool isRendering() const noexcept { return pending.has_value(); }

    /** The finished layer of this generation, once; nothing if it was superseded or is not done. */
    std::optional<Layer> take (std::uint64_t generation);

private:
    std::thread worker;
    std::atomic<bool> cancelled { false };
    std::atomic<bool> finished { false };
    std::uint64_t generation = 0;
    std::optional<PianoRollLayerView> pending;
    juce::Image result; // written by the worker before `finished`, read after it

    JUCE_DECLARE_NON_COPYABLE (PianoRollLayerRenderer)
};
} // namespace corvanta
