// corvane-virtual-input: input for a headless compositor, which has no input
// device of its own. It speaks whichever the compositor offers: wlroots'
// virtual pointer with the virtual keyboard (sway) or KWin's fake input
// (pointer and keys). While the virtual devices live the seat has a pointer
// and a keyboard, so clients get their events; "ready" comes once the
// compositor has them. It acts as told on standard input, one command a line,
// and answers each with "done" once the compositor has taken it:
//   move DX DY    relative motion, in surface pixels
//   click         the left button pressed and released
//   key CODE      a key (Linux input code) pressed and released: with the
//                 virtual keyboard, A (30) and Escape (1) only
// It ends at the end of its input. Both protocols are small enough to be
// spelt out here.

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const wl_interface *noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};

// wlroots' virtual pointer, version 1.
extern const wl_interface pointerInterface;

const wl_interface *createTypes[] = {&wl_seat_interface, &pointerInterface};
const wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", createTypes},
    {"destroy", "", nullptr},
};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};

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

// The virtual keyboard, version 1, as wlroots offers it.
extern const wl_interface keyboardInterface;

const wl_interface *createKeyboardTypes[] = {&wl_seat_interface, &keyboardInterface};
const wl_message keyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", createKeyboardTypes},
};
const wl_interface keyboardManagerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1, keyboardManagerRequests,
                                               0, nullptr};

const wl_message keyboardRequests[] = {
    {"keymap", "uhu", noTypes},
    {"key", "uuu", noTypes},
    {"modifiers", "uuuu", noTypes},
    {"destroy", "", nullptr},
};
const wl_interface keyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, keyboardRequests, 0, nullptr};

enum KeyboardRequest { Keymap = 0, Key = 1, KeyboardDestroy = 3 };

// The keys the tests type, by their X key codes (Linux input code + 8).
const char keymap[] = "xkb_keymap {\n"
                      "  xkb_keycodes \"corvane\" { minimum = 8; maximum = 255; <ESC> = 9; <AC01> = 38; };\n"
                      "  xkb_types \"corvane\" { include \"complete\" };\n"
                      "  xkb_compat \"corvane\" { include \"complete\" };\n"
                      "  xkb_symbols \"corvane\" { key <ESC> { [ Escape ] }; key <AC01> { [ a, A ] }; };\n"
                      "};\n";
const uint32_t keymapFormatXkb = 1; // WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
const uint32_t escapeKey = 1;       // KEY_ESC
const uint32_t aKey = 30;           // KEY_A

// KWin's fake input, version 4 (keys came with it).
const wl_message fakeInputRequests[] = {
    {"authenticate", "ss", noTypes},
    {"pointer_motion", "ff", noTypes},
    {"button", "uu", noTypes},
    {"axis", "uf", noTypes},
    {"touch_down", "2uff", noTypes},
    {"touch_motion", "2uff", noTypes},
    {"touch_up", "2u", noTypes},
    {"touch_cancel", "2", noTypes},
    {"touch_frame", "2", noTypes},
    {"pointer_motion_absolute", "3ff", noTypes},
    {"keyboard_key", "4uu", noTypes},
};
const wl_interface fakeInputInterface = {"org_kde_kwin_fake_input", 4, 11, fakeInputRequests, 0, nullptr};

enum FakeInputRequest { Authenticate = 0, FakeMotion = 1, FakeButton = 2, FakeKey = 10 };

const uint32_t leftButton = 0x110; // BTN_LEFT

struct Globals
{
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr;
    wl_proxy *keyboardManager = nullptr;
    wl_proxy *fakeInput = nullptr;
    uint32_t fakeInputVersion = 0;
};

void announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, managerInterface.name) == 0) {
        globals->manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, 1));
    } else if (std::strcmp(interface, keyboardManagerInterface.name) == 0) {
        globals->keyboardManager
            = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &keyboardManagerInterface, 1));
    } else if (std::strcmp(interface, fakeInputInterface.name) == 0) {
        globals->fakeInputVersion = version < 4 ? version : 4;
        globals->fakeInput = static_cast<wl_proxy *>(
            wl_registry_bind(registry, name, &fakeInputInterface, globals->fakeInputVersion));
    }
}

void withdrawn(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener registryListener = {announced, withdrawn};

// One of the two protocols behind the commands.
class Input
{
public:
    explicit Input(const Globals &globals)
        : m_globals(globals)
    {
        if (m_globals.manager) {
            m_pointer = wl_proxy_marshal_constructor(m_globals.manager, 0, &pointerInterface, m_globals.seat, nullptr);
            if (m_globals.keyboardManager)
                createKeyboard();
        } else {
            wl_proxy_marshal(m_globals.fakeInput, Authenticate, "corvane-virtual-input", "tests");
        }
    }

    ~Input()
    {
        if (m_keyboard) {
            wl_proxy_marshal(m_keyboard, KeyboardDestroy);
            wl_proxy_destroy(m_keyboard);
        }
        if (m_pointer) {
            wl_proxy_marshal(m_pointer, Destroy);
            wl_proxy_destroy(m_pointer);
        }
    }

    void move(double dx, double dy)
    {
        if (m_pointer) {
            wl_proxy_marshal(m_pointer, Motion, nextTime(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
            wl_proxy_marshal(m_pointer, Frame);
        } else {
            wl_proxy_marshal(m_globals.fakeInput, FakeMotion, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        }
    }

    void click()
    {
        if (m_pointer) {
            wl_proxy_marshal(m_pointer, Button, nextTime(), leftButton, 1u);
            wl_proxy_marshal(m_pointer, Frame);
            wl_proxy_marshal(m_pointer, Button, nextTime(), leftButton, 0u);
            wl_proxy_marshal(m_pointer, Frame);
        } else {
            wl_proxy_marshal(m_globals.fakeInput, FakeButton, leftButton, 1u);
            wl_proxy_marshal(m_globals.fakeInput, FakeButton, leftButton, 0u);
        }
    }

    bool key(uint32_t code)
    {
        if (m_keyboard) {
            if (code != aKey && code != escapeKey)
                return false;
            wl_proxy_marshal(m_keyboard, Key, nextTime(), code, 1u);
            wl_proxy_marshal(m_keyboard, Key, nextTime(), code, 0u);
            return true;
        }
        if (m_pointer || m_globals.fakeInputVersion < 4)
            return false;
        wl_proxy_marshal(m_globals.fakeInput, FakeKey, code, 1u);
        wl_proxy_marshal(m_globals.fakeInput, FakeKey, code, 0u);
        return true;
    }

private:
    uint32_t nextTime() { return m_time += 10; }

    // A keyboard needs its keymap before its first key; the compositor reads it from a file.
    void createKeyboard()
    {
        const int file = memfd_create("corvane-keymap", MFD_CLOEXEC);
        if (file < 0 || write(file, keymap, sizeof keymap) != ssize_t(sizeof keymap)) {
            std::perror("corvane-virtual-input: keymap");
            if (file >= 0)
                close(file);
            return;
        }
        m_keyboard = wl_proxy_marshal_constructor(m_globals.keyboardManager, 0, &keyboardInterface,
                                                  m_globals.seat, nullptr);
        wl_proxy_marshal(m_keyboard, Keymap, keymapFormatXkb, file, uint32_t(sizeof keymap));
        close(file);
    }

    const Globals &m_globals;
    wl_proxy *m_pointer = nullptr;
    wl_proxy *m_keyboard = nullptr;
    uint32_t m_time = 0;
};

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "corvane-virtual-input: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!(globals.seat && globals.manager) && !globals.fakeInput) {
        std::fprintf(stderr, "corvane-virtual-input: the compositor offers neither a virtual pointer nor fake input\n");
        return 1;
    }
    {
        Input input(globals);
        wl_display_roundtrip(display);
        std::printf("ready\n");
        std::fflush(stdout);

        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            bool known = true;
            if (command == "move") {
                double dx = 0.0;
                double dy = 0.0;
                words >> dx >> dy;
                input.move(dx, dy);
            } else if (command == "click") {
                input.click();
            } else if (command == "key") {
                uint32_t code = 0;
                words >> code;
                known = input.key(code);
            } else {
                known = false;
            }
            if (!known) {
                std::fprintf(stderr, "corvane-virtual-input: cannot do here: %s\n", line.c_str());
                continue;
            }
            wl_display_roundtrip(display);
            std::printf("done\n");
            std::fflush(stdout);
        }
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
