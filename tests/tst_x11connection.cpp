// The process's own X connection on a real X server: a request that fails
// inside a trap is reported there and reaches no other handler; the handler
// in place before is back afterwards and sees the errors outside the trap;
// events and atoms come from the server.

#include "platform/session/X11Connection.h"

#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

class TestX11Connection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void trapsOnlyItsOwnRequests_data();
    void trapsOnlyItsOwnRequests();
    void readsEventsAndAtoms();
};

namespace {

int errorsSeen = 0;

int countError(Display *, XErrorEvent *)
{
    ++errorsSeen;
    return 0;
}

// A window id the server knew and has forgotten.
Window goneWindow(Display *display)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, window);
    XSync(display, False);
    return window;
}

} // namespace

void TestX11Connection::initTestCase()
{
    QVERIFY2(X11Connection::get().display(), "no X server");
}

void TestX11Connection::trapsOnlyItsOwnRequests_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("a window gone") << true;
    QTest::newRow("the root window") << false;
}

void TestX11Connection::trapsOnlyItsOwnRequests()
{
    QFETCH(bool, fails);
    X11Connection &connection = X11Connection::get();
    Display *display = connection.display();
    const Window window = fails ? goneWindow(display) : DefaultRootWindow(display);

    errorsSeen = 0;
    const XErrorHandler before = XSetErrorHandler(countError);
    XWindowAttributes attributes;
    const bool took = connection.trapped(
        [&](Display *trappedDisplay) { XGetWindowAttributes(trappedDisplay, window, &attributes); });
    QCOMPARE(took, !fails);
    QCOMPARE(errorsSeen, 0);

    // The handler in place before the trap is the one in place after it.
    QVERIFY(XSetErrorHandler(countError) == &countError);
    XGetWindowAttributes(display, goneWindow(display), &attributes);
    XSync(display, False);
    QCOMPARE(errorsSeen, 1);
    XSetErrorHandler(before);
}

void TestX11Connection::readsEventsAndAtoms()
{
    X11Connection &connection = X11Connection::get();
    Display *display = connection.display();

    // Another client, as another program would be.
    Display *other = XOpenDisplay(nullptr);
    QVERIFY(other);
    const Atom named = XInternAtom(other, "CORVANE_TEST_PROPERTY", False);
    QCOMPARE(connection.atom("CORVANE_TEST_PROPERTY"), named);
    QCOMPARE(connection.atom("CORVANE_TEST_PROPERTY"), named);

    // Synced, not only flushed: the server may otherwise handle the other
    // client's change before our selection, and send us nothing.
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XSync(display, False);
    Atom changed = None;
    QObject::connect(&connection, &X11Connection::eventRead, this, [&](XEvent &event) {
        if (event.type == PropertyNotify)
            changed = event.xproperty.atom;
    });
    QSignalSpy batches(&connection, &X11Connection::eventsRead);
    const unsigned char value = 1;
    XChangeProperty(other, DefaultRootWindow(other), named, XA_CARDINAL, 8, PropModeReplace, &value, 1);
    XFlush(other);
    QTRY_COMPARE_WITH_TIMEOUT(changed, named, 10000);
    QVERIFY(batches.count() >= 1);
    XDeleteProperty(other, DefaultRootWindow(other), named);
    XCloseDisplay(other);
}

QTEST_MAIN(TestX11Connection)
#include "tst_x11connection.moc"
