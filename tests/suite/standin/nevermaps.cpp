// A window manager that takes in every window mapped on its display and never maps it: it
// gives the window its WM_STATE (normal) and leaves it unmapped. It answers each question
// of a window's frame (_NET_REQUEST_FRAME_EXTENTS) as window managers do, and writes a
// line for each answer: the window asked about, and how many windows of the client that
// asked lie on the root by the X server's own list (the windows a client makes share the
// high bits of their ids). The X desktop's tests run it in place of a real window manager
// to see what the harness does while a window it has shown is taken in and not mapped.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// The windows on the root whose ids share `window`'s client part.
int windowsOfClient(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, uint32_t mask) {
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!t) return -1;
    const xcb_window_t* children = xcb_query_tree_children(t);
    int n = 0;
    for (int i = 0; i < xcb_query_tree_children_length(t); ++i)
        if ((children[i] & ~mask) == (window & ~mask)) ++n;
    std::free(t);
    return n;
}

}  // namespace

int main() {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* e =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &redirect))) {
        std::fprintf(stderr, "another window manager runs\n");
        std::free(e);
        return 1;
    }
    // The atoms, asked for together.
    const char* const names[] = {"WM_STATE", "_NET_SUPPORTING_WM_CHECK", "_NET_REQUEST_FRAME_EXTENTS",
                                 "_NET_FRAME_EXTENTS"};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i) cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[4] = {};
    for (int i = 0; i < 4; ++i) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
        if (!r) {
            std::fprintf(stderr, "the X server did not name %s\n", names[i]);
            return 1;
        }
        atoms[i] = r->atom;
        std::free(r);
    }
    const xcb_atom_t wmState = atoms[0], check = atoms[1], request = atoms[2], extents = atoms[3];
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, check, XCB_ATOM_WINDOW, 32, 1, &own);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &own);
    xcb_flush(c);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_MAP_REQUEST) {
            const xcb_window_t w = reinterpret_cast<xcb_map_request_event_t*>(e)->window;
            const uint32_t normal[2] = {1, XCB_NONE};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmState, wmState, 32, 2, normal);
            std::printf("took in window 0x%x without mapping it\n", w);
        } else if (type == XCB_CLIENT_MESSAGE && reinterpret_cast<xcb_client_message_event_t*>(e)->type == request) {
            const xcb_window_t w = reinterpret_cast<xcb_client_message_event_t*>(e)->window;
            const uint32_t none[4] = {0, 0, 0, 0};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, extents, XCB_ATOM_CARDINAL, 32, 4, none);
            std::printf("answered a question about window 0x%x; its client has %d windows on the root\n", w,
                        windowsOfClient(c, root, w, setup->resource_id_mask));
        }
        std::free(e);
        std::fflush(stdout);
        xcb_flush(c);
    }
    return 0;
}
