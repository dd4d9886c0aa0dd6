// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Looks at a top-level window from outside, as Windows sees it: finds it by its exact title and
// prints its client area's size and its position on the screen ("client W H X Y"), or exits 1.
#include <windows.h>

#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fputs("usage: window-probe TITLE\n", stderr);
        return 2;
    }
    HWND window = FindWindowW(NULL, argv[1]);
    if (!window || !IsWindowVisible(window))
        return 1;
    RECT client;
    POINT origin = {0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return 1;
    printf("client %ld %ld %ld %ld\n", client.right - client.left, client.bottom - client.top,
           origin.x, origin.y);
    return 0;
}
