/*
 * Calls the counter three times and prints the last result.
 */
#include <stdio.h>
int counter_next(void);
int main(void)
{
    counter_next();
    counter_next();
    printf("%d\n", counter_next());
    return 0;
}
