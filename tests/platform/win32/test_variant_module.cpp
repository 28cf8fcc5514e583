// A module that only carries resources (see test_module_resources.cpp).
extern "C" int TestVariantModule() {
    return 1;
}
