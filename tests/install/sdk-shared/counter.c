/* Counts its calls in a file-local static; the first returns 1. */
int counter_next(void);
static int n;
int counter_next(void) { return ++n; }
