#pragma once
// The first side's model choice of an LLM-against-LLM game, kept while the second side's is
// made (a header of its own: the application's state holds it without the picker).

#include <string>

namespace vesk::llm_link {

struct FirstSideChoice {
    std::string base_url;
    std::string key;
    std::string model_id;
    bool image_input = false;
};

}  // namespace vesk::llm_link
