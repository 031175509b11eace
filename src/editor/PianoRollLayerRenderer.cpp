/*
 * Runs one background render of the note layer at a time: either the whole layer through
 * PianoRollLayer::paint, or a hover update of a given image through paintHoverChange. start stops
 * any earlier worker, bumps the generation and records the pending view. The worker stores its
 * image in result and sets finished before calling onFinished with its generation. take hands out
 * image and view only for a matching generation with a finished render, and cancel raises the flag
 * the drawing polls, joins, and bumps the generation so older callbacks no longer match.
 */
#include "editor/PianoRollLayerRenderer.h"

namespace corvanta
{
PianoRollLayerRenderer::~PianoRollLayerRenderer()
{
    // The worker captures this and a reference to the notes, so it must be joined before either
    // goes away.
    cancel();
}

void PianoRollLayerRenderer::start (const PianoRollLayerView& view, const PianoRollNotes& notes, std::function<void (std::uint64_t)> onFinished, std::optional<Layer> hoverBase)
{
    cancel();
    cancelled = false;
    finished = false;
    pending = view;
    // cancel has already incremented the generation, so this render gets a fresh number. For
    // example, 4 becomes 5 in cancel and 6 here, and a callback still carrying 4 or 5 never
    // matches take.
    const auto thisGeneration = ++generation;

    // A Graphics holds a Font, whose first making creates the shared font cache: done here, on
    // this thread, so the drawing thread only ever reads it.
    juce::ignoreUnused (juce::Font());

    // The view is copied, but the notes are only referenced, so they must stay unchanged until the
    // render ends or is cancelled.
    worker = std::thread ([this, view, &notes, thisGeneration, onFinished = std::move (onFinished), hoverBase = std::move (hoverBase)]
                          {
                              bool complete = false;

                              try
                              {
                                  if (hoverBase)
                                  {
                                      auto image = hoverBase->image;
                                      // Starts from the pixels drawn for the previous hover and
                                      // rewrites only the rows of the old and new hovered keys.
                                      complete = PianoRollLayer::paintHoverChange (image, view, hoverBase->view.hoveredNote, notes, &cancelled);
                                      result = image;
                                  }
                                  else
                                  {
                                      juce::Image image (juce::Image::ARGB, view.width, view.height, false, juce::SoftwareImageType());
                                      {
                                          // Scoped so the Graphics is gone before the image is
                                          // stored in result.
                                          juce::Graphics g (image);
                                          complete = PianoRollLayer::paint (g, view, notes, &cancelled);
                                      }
                                      result = image;
                                  }
                              }
                              catch (const std::exception&)
                              {
                                  // Out of memory for the image: the roll keeps showing its lanes.
                                  complete = false;
                              }

                              // A cancelled render, or one whose image could not be made, never
                              // sets finished, so take returns nothing for it.
                              if (complete && ! cancelled)
                              {
                                  finished = true;
                                  onFinished (thisGeneration);
                              } });
}

void PianoRollLayerRenderer::cancel()
{
    cancelled = true;

    if (worker.joinable())
        worker.join();

    // Clearing pending makes isRendering false and makes take fail until the next start.
    pending.reset();
    result = {};
    ++generation;
}

std::optional<PianoRollLayerView> PianoRollLayerRenderer::pendingView() const
{
    return pending;
}

std::optional<PianoRollLayerRenderer::Layer> PianoRollLayerRenderer::take (std::uint64_t wanted)
{
    if (wanted != generation || ! pending || ! finished)
        return std::nullopt;

    // The worker may still be inside onFinished, so it is joined before the thread object is
    // reused.
    if (worker.joinable())
        worker.join();

    Layer layer { result, *pending };
    result = {};
    pending.reset();
    return layer;
}
} // namespace corvanta
