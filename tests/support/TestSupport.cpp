// Shared fakes for the tests live in this folder.
namespace zered::testsupport {
int linkAnchor()
{
    return 0;
}
} // namespace zered::testsupport
