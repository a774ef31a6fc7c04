// A program file for the version reader to look at.
int main() {
    return 0;
}
