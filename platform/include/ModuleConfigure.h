// One module's configuration and the parser of the module configuration file.
#pragma once

#include <string>
#include <vector>

class ModuleConfigure {
public:
    ModuleConfigure();
    ~ModuleConfigure();
    int getModuleId() const { return m_nModuleId; }
    std::string getDetail() const { return m_strDetail; }
    std::string getParameters() const { return m_strParameters; }
    void setModuleId(int id) { m_nModuleId = id; }
    void setDetail(const std::string& detail) { m_strDetail = detail; }
    void setParameters(const std::string& parameters) { m_strParameters = parameters; }

private:
    int m_nModuleId = 0;
    std::string m_strDetail;
    std::string m_strParameters;
};

class ModuleConfigureParser {
public:
    // Appends, in document order, the modules listed for that hardware model and code; true when the file parsed.
    static bool parse(const std::string& path, const std::string& model, const std::string& code,
                      std::vector<ModuleConfigure>& p_vecModules);
};
