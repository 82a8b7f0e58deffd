/* SPDX-License-Identifier: MIT */
/* Recursion-heavy: Fibonacci, Ackermann and a recursive sort, all reentrant. */
#include "finish.h"

__xdata unsigned int fib[16];
__xdata unsigned int ack[4];
__xdata unsigned char sorted[24];

static unsigned int fibonacci(unsigned char n) __reentrant
{
    return n < 2 ? n : fibonacci(n - 1) + fibonacci(n - 2);
}

static unsigned int ackermann(unsigned char m, unsigned int n) __reentrant
{
    if (m == 0)
        return n + 1;
    if (n == 0)
        return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

static void quicksort(__xdata unsigned char* a, signed char lo, signed char hi) __reentrant
{
    signed char i = lo, j = hi;
    unsigned char pivot = a[(lo + hi) / 2], t;
    while (i <= j) {
        while (a[i] < pivot)
            i++;
        while (a[j] > pivot)
            j--;
        if (i <= j) {
            t = a[i];
            a[i] = a[j];
            a[j] = t;
            i++;
            j--;
        }
    }
    if (lo < j)
        quicksort(a, lo, j);
    if (i < hi)
        quicksort(a, i, hi);
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 16; i++)
        fib[i] = fibonacci(i);
    for (i = 0; i < 4; i++)
        ack[i] = ackermann(2, i);
    for (i = 0; i < 24; i++)
        sorted[i] = (unsigned char)(i * 97 + 13);
    quicksort(sorted, 0, 23);
    finish();
}
