# Folding, case mapping and the character properties come from ICU.
find_package(ICU REQUIRED COMPONENTS uc i18n data)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC ICU::uc ICU::i18n ICU::data)
