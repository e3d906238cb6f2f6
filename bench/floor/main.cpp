// corvane-floor: the cheapest way to put a full-screen frame on the screen
// with this renderer, as a yardstick for the saver's window. A plain GL
// window over the whole screen: each frame fills a texture of an eighth of
// the screen's size, spreads it over the window with linear filtering and
// swaps. Prints a line a second to stderr:
// "corvane-floor: 38 fps (frame 412 at 11.018 s)".
// Usage: corvane-floor [--tick MS] [seconds]
// --tick starts a frame at most every MS milliseconds, as the views' timer
// does; without seconds it runs until killed.

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A new picture every frame, as a renderer's output would be.
void fill(std::vector<unsigned char> &pixels, int width, int height, int frame)
{
    for (int y = 0; y < height; ++y) {
        unsigned char *row = &pixels[size_t(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            row[4 * x + 0] = static_cast<unsigned char>(x + frame);
            row[4 * x + 1] = static_cast<unsigned char>(y * 2);
            row[4 * x + 2] = static_cast<unsigned char>(x ^ y);
            row[4 * x + 3] = 255;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    int argument = 1;
    double tick = 0.0;
    if (argc > 2 && std::strcmp(argv[1], "--tick") == 0) {
        tick = std::atof(argv[2]) / 1000.0;
        argument = 3;
    }
    const double runFor = argc > argument ? std::atof(argv[argument]) : 0.0;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "corvane-floor: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);

    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo *visual = glXChooseVisual(display, screen, attributes);
    if (!visual) {
        std::fprintf(stderr, "corvane-floor: no double-buffered RGB visual\n");
        return 1;
    }
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.override_redirect = True; // full screen with or without a window manager
    const Window window = XCreateWindow(display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWOverrideRedirect, &windowAttributes);
    XMapRaised(display, window);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    glXMakeCurrent(display, window, context);

    const int textureWidth = width / 8;
    const int textureHeight = height / 8;
    std::vector<unsigned char> pixels(size_t(textureWidth) * textureHeight * 4);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, width, height);

    const Clock::time_point start = Clock::now();
    long long frames = 0;
    int framesThisSecond = 0;
    double secondStart = 0.0;
    for (;;) {
        fill(pixels, textureWidth, textureHeight, int(frames));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth, textureHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels.data());
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-1, -1);
        glTexCoord2f(1, 0), glVertex2f(1, -1);
        glTexCoord2f(1, 1), glVertex2f(1, 1);
        glTexCoord2f(0, 1), glVertex2f(-1, 1);
        glEnd();
        glXSwapBuffers(display, window);
        ++frames;
        ++framesThisSecond;

        const double now = secondsSince(start);
        if (now - secondStart >= 1.0) {
            std::fprintf(stderr, "corvane-floor: %d fps (frame %lld at %.3f s)\n", framesThisSecond, frames, now);
            framesThisSecond = 0;
            secondStart = now;
        }
        if (runFor > 0.0 && now >= runFor)
            break;
        if (tick > 0.0) {
            const double next = tick * double(frames);
            if (next > now)
                std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
        }
    }
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
