#pragma once

namespace platform::image {

// Starts the image library once per process: one worker thread per picture being processed,
// no operation cache, only the PNG, JPEG, GIF, WebP and AVIF coders, and no leak report of its
// own at exit. Every function of this library calls it; calling it again does nothing.
void StartLibrary();

}  // namespace platform::image
