// The yardstick for start-up: a bare ncurses program that draws the same
// first screen as tbeam (heading, n, identifier prompt) and waits for a key.
#include <curses.h>

int main()
{
    initscr();
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    attron(A_REVERSE);
    mvaddstr(0, 53, " VERIFICA A FLESSIONE ");
    mvaddstr(1, 53, "  RETTA: TRAVE A 'T'  ");
    attroff(A_REVERSE);
    mvaddstr(3, 59, "10. n = 15 ");
    mvaddstr(22, 0, " IDENTIFICAZIONE -> TRAVE (max 10 car.): ");
    refresh();
    getch();
    endwin();
    return 0;
}
