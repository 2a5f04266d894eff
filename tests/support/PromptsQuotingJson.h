#pragma once

namespace zered::testsupport {

struct NamedText
{
    const char* name;
    const char* text;
};

// Prompts the workflow writes that quote or ask for JSON, some with keys the workflow's own
// replies use: each is a prompt, whole, never a reply object.
inline constexpr NamedText kPromptsQuotingJson[] = {
    {"asks for JSON with a message and nested braces",
     "Reply only with JSON like:\n{\"message\": \"Hi {name}, your order {id} has shipped.\", "
     "\"channel\": \"sms\", \"retry\": {\"max\": 3}}"},
    {"asks for a commit message format",
     "Generate a commit message. Output format:\n{\"message\": \"feat: short summary\", \"body\": "
     "\"why\"}"},
    {"mocks an error response", "Mock this API response:\n{\"code\": 404, \"error\": \"Not "
                                "Found\", \"path\": \"/api/v1/users/42\"}"},
    {"fenced error example after a lead-in",
     "Handle errors like:\n```json\n{\"error\": {\"code\": \"RATE_LIMIT\", \"message\": \"Too "
     "many requests\"}}\n```"},
    {"another status",
     "Return exactly this JSON:\n{\"status\": \"active\", \"user\": {\"id\": 7, \"name\": "
     "\"Ada\"}}"},
    {"success flag false",
     R"(Describe the endpoint's answer, shaped like {"success": false, "data": null}.)"},
    {"prompt quoting an example object",
     R"(Act as an API designer. Return each item as {"id": 1, "name": "…"}.)"},
    {"prompt quoting an object with a status",
     R"(Write a jq filter that turns {"status": "open"} into a CSV row.)"},
    {"prompt quoting an object with a message",
     R"(You are a greeter bot. Answer {"message":"hi"} to every hello.)"},
};

} // namespace zered::testsupport
