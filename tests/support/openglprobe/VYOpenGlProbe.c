/* Nothing but a name: a library called as a graphics driver's vendor library is. */
int vyOpenGlProbe(void)
{
    return 0;
}
