// A pointer and a keyboard for a Wayland compositor's seat, driven line by
// line from standard input, for the end-to-end tests under a headless
// compositor (whose seat has no devices of its own). Each command is answered
// with one line on standard output once the compositor has handled it: "ok",
// or "error: <why>".
//
//   move X Y          the pointer to (X, Y) of the output layout, whose size
//                     the first argument gives ("1920x1200")
//   rel DX DY         the pointer by (DX, DY)
//   down [BUTTON]     press a button: left (default), right or middle
//   up [BUTTON]       release it
//   click [BUTTON]    press and release
//   key KEYS          press and release a key with modifiers, in xdotool's
//                     spelling: "F10", "ctrl+q", "ctrl+shift+equal", "Down"
//   keydown MODIFIER  hold a modifier (ctrl, shift, alt, super) down, as for
//                     a compositor's modifier + button drag
//   keyup MODIFIER    let it go
//   sync              nothing, answered when the compositor is caught up
//
// The keyboard keeps one fixed keymap (evdev rules, pc105, us) for its whole
// life, so that the client under test compiles it once and its accelerators
// match; a keymap sent with every key (as wtype does) makes GTK 3 miss them.
#define _GNU_SOURCE
#include <errno.h>
#include <linux/input-event-codes.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *pointer_manager;
static struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;

static void global_added(void *data, struct wl_registry *registry, uint32_t name,
                         const char *interface, uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    pointer_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    keyboard_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  }
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static uint32_t now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

struct keyboard {
  struct zwp_virtual_keyboard_v1 *device;
  struct xkb_keymap *keymap;
  xkb_mod_mask_t shift, ctrl, alt, super;
  xkb_mod_mask_t held;  // by keydown
};

// The keymap as text in a sealed memory file, handed to the compositor.
static bool send_keymap(struct keyboard *kb) {
  char *text = xkb_keymap_get_as_string(kb->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return false;
  size_t size = strlen(text) + 1;
  int fd = memfd_create("kestrimo-e2e-keymap", MFD_CLOEXEC);
  bool ok = fd >= 0 && write(fd, text, size) == (ssize_t)size;
  if (ok) zwp_virtual_keyboard_v1_keymap(kb->device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  if (fd >= 0) close(fd);
  free(text);
  return ok;
}

static xkb_mod_mask_t mod_mask(struct xkb_keymap *keymap, const char *name) {
  xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
  return index == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t)1 << index;
}

// The keycode that gives `sym` on level 0 (or, failing that, level 1, which
// needs Shift) of the first layout; XKB_KEYCODE_INVALID if none does.
static xkb_keycode_t find_keycode(struct xkb_keymap *keymap, xkb_keysym_t sym, bool *needs_shift) {
  for (xkb_level_index_t level = 0; level < 2; ++level) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
      const xkb_keysym_t *syms;
      int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
      for (int i = 0; i < n; ++i) {
        if (syms[i] == sym) {
          *needs_shift = level == 1;
          return code;
        }
      }
    }
  }
  return XKB_KEYCODE_INVALID;
}

static xkb_keycode_t keycode_of(struct xkb_keymap *keymap, const char *name) {
  bool shifted;
  return find_keycode(keymap, xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS), &shifted);
}

static void send_key(struct keyboard *kb, xkb_keycode_t code, bool pressed) {
  // Wayland key codes are the Linux input codes: XKB's less 8.
  zwp_virtual_keyboard_v1_key(kb->device, now_ms(), code - 8,
                              pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

static const struct {
  const char *name, *keysym;
} modifier_names[] = {{"ctrl", "Control_L"},  {"control", "Control_L"}, {"shift", "Shift_L"},
                      {"alt", "Alt_L"},       {"super", "Super_L"},     {"logo", "Super_L"}};

// The modifier key named (xdotool's spelling) and its bit; NULL if none.
static const char *modifier_keysym(const struct keyboard *kb, const char *name, xkb_mod_mask_t *mask) {
  for (size_t i = 0; i < sizeof modifier_names / sizeof modifier_names[0]; ++i) {
    if (strcasecmp(name, modifier_names[i].name) != 0) continue;
    const char *keysym = modifier_names[i].keysym;
    *mask = strcmp(keysym, "Control_L") == 0 ? kb->ctrl
            : strcmp(keysym, "Shift_L") == 0 ? kb->shift
            : strcmp(keysym, "Alt_L") == 0   ? kb->alt
                                             : kb->super;
    return keysym;
  }
  return NULL;
}

// Holds a modifier down (or lets it go), with the modifier state that the
// compositor does not derive from a virtual keyboard's keys.
static const char *hold_modifier(struct keyboard *kb, const char *name, bool down) {
  xkb_mod_mask_t mask = 0;
  const char *keysym = modifier_keysym(kb, name, &mask);
  if (!keysym) return "unknown modifier";
  send_key(kb, keycode_of(kb->keymap, keysym), down);
  kb->held = down ? kb->held | mask : kb->held & ~mask;
  zwp_virtual_keyboard_v1_modifiers(kb->device, kb->held, 0, 0, 0);
  return NULL;
}

// "ctrl+shift+equal": the modifier keys go down (and the modifier state is
// sent, which the compositor does not derive from a virtual keyboard's keys),
// the key is pressed and released, the modifiers go up in reverse order.
static const char *press_keys(struct keyboard *kb, char *spec) {
  xkb_keycode_t held[8];
  int n_held = 0;
  xkb_mod_mask_t mods = 0;
  char *save = NULL;
  char *part = strtok_r(spec, "+", &save);
  char *key = NULL;
  while (part) {
    char *next = strtok_r(NULL, "+", &save);
    if (!next) {
      key = part;
      break;
    }
    xkb_mod_mask_t mask = 0;
    const char *keysym = modifier_keysym(kb, part, &mask);
    if (!keysym || n_held == 8) return "unknown modifier";
    held[n_held++] = keycode_of(kb->keymap, keysym);
    mods |= mask;
    part = next;
  }
  if (!key) return "no key";
  xkb_keysym_t sym = xkb_keysym_from_name(key, XKB_KEYSYM_NO_FLAGS);
  if (sym == XKB_KEY_NoSymbol) sym = xkb_keysym_from_name(key, XKB_KEYSYM_CASE_INSENSITIVE);
  if (sym == XKB_KEY_NoSymbol) return "unknown key";
  bool needs_shift = false;
  xkb_keycode_t code = find_keycode(kb->keymap, sym, &needs_shift);
  if (code == XKB_KEYCODE_INVALID) return "the keymap has no such key";
  if (needs_shift && !(mods & kb->shift)) {
    held[n_held++] = keycode_of(kb->keymap, "Shift_L");
    mods |= kb->shift;
  }
  for (int i = 0; i < n_held; ++i) send_key(kb, held[i], true);
  if (mods) zwp_virtual_keyboard_v1_modifiers(kb->device, mods | kb->held, 0, 0, 0);
  send_key(kb, code, true);
  send_key(kb, code, false);
  for (int i = n_held - 1; i >= 0; --i) send_key(kb, held[i], false);
  if (mods) zwp_virtual_keyboard_v1_modifiers(kb->device, kb->held, 0, 0, 0);
  return NULL;
}

static uint32_t button_code(const char *name) {
  if (!name || strcmp(name, "left") == 0 || strcmp(name, "1") == 0) return BTN_LEFT;
  if (strcmp(name, "middle") == 0 || strcmp(name, "2") == 0) return BTN_MIDDLE;
  if (strcmp(name, "right") == 0 || strcmp(name, "3") == 0) return BTN_RIGHT;
  return 0;
}

static void send_button(struct zwlr_virtual_pointer_v1 *pointer, uint32_t button, bool pressed) {
  zwlr_virtual_pointer_v1_button(pointer, now_ms(), button,
                                 pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer);
}

int main(int argc, char **argv) {
  unsigned extent_x = 0, extent_y = 0;
  if (argc != 2 || sscanf(argv[1], "%ux%u", &extent_x, &extent_y) != 2 || !extent_x || !extent_y) {
    fprintf(stderr, "usage: %s WIDTHxHEIGHT (the output layout's size); commands on standard input\n", argv[0]);
    return 2;
  }
  struct wl_display *display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "wl_input: cannot connect to the Wayland display: %s\n", strerror(errno));
    return 1;
  }
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !pointer_manager || !keyboard_manager) {
    fprintf(stderr, "wl_input: the compositor lacks %s\n",
            !seat              ? "a seat"
            : !pointer_manager ? "zwlr_virtual_pointer_manager_v1"
                               : "zwp_virtual_keyboard_manager_v1");
    return 1;
  }

  struct zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager, seat);
  struct keyboard kb = {0};
  kb.device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
  struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
  kb.keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (!kb.keymap || !send_keymap(&kb)) {
    fprintf(stderr, "wl_input: cannot make or send the keymap\n");
    return 1;
  }
  kb.shift = mod_mask(kb.keymap, XKB_MOD_NAME_SHIFT);
  kb.ctrl = mod_mask(kb.keymap, XKB_MOD_NAME_CTRL);
  kb.alt = mod_mask(kb.keymap, XKB_MOD_NAME_ALT);
  kb.super = mod_mask(kb.keymap, XKB_MOD_NAME_LOGO);
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "wl_input: the compositor refused the devices\n");
    return 1;
  }
  // Ready: the seat has both devices.
  printf("ready\n");
  fflush(stdout);

  char line[512];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = '\0';
    char *save = NULL;
    char *command = strtok_r(line, " \t", &save);
    char *a = strtok_r(NULL, " \t", &save);
    char *b = strtok_r(NULL, " \t", &save);
    const char *error = NULL;
    if (!command) {
      error = "empty command";
    } else if (strcmp(command, "move") == 0 && a && b) {
      long x = strtol(a, NULL, 10), y = strtol(b, NULL, 10);
      if (x < 0 || y < 0 || x >= (long)extent_x || y >= (long)extent_y) {
        error = "outside the output layout";
      } else {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)x, (uint32_t)y, extent_x, extent_y);
        zwlr_virtual_pointer_v1_frame(pointer);
      }
    } else if (strcmp(command, "rel") == 0 && a && b) {
      zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(atoi(a)), wl_fixed_from_int(atoi(b)));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (strcmp(command, "down") == 0 || strcmp(command, "up") == 0 || strcmp(command, "click") == 0) {
      uint32_t button = button_code(a);
      if (!button) {
        error = "unknown button";
      } else if (strcmp(command, "click") == 0) {
        send_button(pointer, button, true);
        send_button(pointer, button, false);
      } else {
        send_button(pointer, button, strcmp(command, "down") == 0);
      }
    } else if (strcmp(command, "key") == 0 && a) {
      error = press_keys(&kb, a);
    } else if ((strcmp(command, "keydown") == 0 || strcmp(command, "keyup") == 0) && a) {
      error = hold_modifier(&kb, a, strcmp(command, "keydown") == 0);
    } else if (strcmp(command, "sync") != 0) {
      error = "unknown command";
    }
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "wl_input: the connection to the compositor broke\n");
      return 1;
    }
    if (error) {
      printf("error: %s\n", error);
    } else {
      printf("ok\n");
    }
    fflush(stdout);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwp_virtual_keyboard_v1_destroy(kb.device);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
