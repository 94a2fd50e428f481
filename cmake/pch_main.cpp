// The program that carries a shared precompiled header; it is never run.
int main()
{
    return 0;
}
