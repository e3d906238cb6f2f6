// corvane-virtual-pointer: a pointer for a headless wlroots compositor, which
// has no input device of its own. While it runs the seat has a pointer, so
// clients get pointer events; it moves the pointer as told on standard input,
// one command a line, and answers each with "done" once the compositor has
// taken it:
//   move DX DY    relative motion, in surface pixels
//   click         the left button pressed and released
// It ends at the end of its input. The protocol (wlr virtual pointer,
// version 1) is small enough to be spelt out here.

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

extern const wl_interface pointerInterface;

const wl_interface *createTypes[] = {&wl_seat_interface, &pointerInterface};
const wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", createTypes},
    {"destroy", "", nullptr},
};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};

const wl_interface *noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointerRequests[] = {
    {"motion", "uff", noTypes},
    {"motion_absolute", "uuuuu", noTypes},
    {"button", "uuu", noTypes},
    {"axis", "uuf", noTypes},
    {"frame", "", nullptr},
    {"axis_source", "u", noTypes},
    {"axis_stop", "uu", noTypes},
    {"axis_discrete", "uufi", noTypes},
    {"destroy", "", nullptr},
};
const wl_interface pointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};

enum PointerRequest { Motion = 0, Button = 2, Frame = 4, Destroy = 8 };
const uint32_t leftButton = 0x110; // BTN_LEFT

struct Globals
{
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr;
};

void announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, managerInterface.name) == 0)
        globals->manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, 1));
}

void withdrawn(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener registryListener = {announced, withdrawn};

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "corvane-virtual-pointer: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        std::fprintf(stderr, "corvane-virtual-pointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    wl_proxy *pointer = wl_proxy_marshal_constructor(globals.manager, 0, &pointerInterface, globals.seat, nullptr);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    uint32_t time = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        time += 10;
        if (command == "move") {
            double dx = 0.0;
            double dy = 0.0;
            words >> dx >> dy;
            wl_proxy_marshal(pointer, Motion, time, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        } else if (command == "click") {
            wl_proxy_marshal(pointer, Button, time, leftButton, 1u);
            wl_proxy_marshal(pointer, Frame);
            wl_proxy_marshal(pointer, Button, time + 5, leftButton, 0u);
        } else {
            std::fprintf(stderr, "corvane-virtual-pointer: unknown command: %s\n", line.c_str());
            continue;
        }
        wl_proxy_marshal(pointer, Frame);
        wl_display_roundtrip(display);
        std::printf("done\n");
        std::fflush(stdout);
    }
    wl_proxy_marshal(pointer, Destroy);
    wl_proxy_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
